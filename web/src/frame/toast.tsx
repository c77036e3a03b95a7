import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

export type ToastType = 'success' | 'error' | 'info';

export interface ToastRecord {
  id: number;
  text: string;
  type: ToastType;
  created: number;
}

export const TOAST_VISIBLE_MS = 3000;
export const TOAST_EXIT_MS = 220;
export const TOAST_ENTER_MS = 20;
export const MAX_TOASTS = 3;

type Pose = 'enter' | 'visible' | 'exit';
interface ShownToast extends ToastRecord {
  pose: Pose;
  onClick?: () => void;
}

export interface ToastOptions {
  /** Run on a click, before the toast leaves. */
  onClick?: () => void;
  /** Stays until clicked or dismissed, instead of leaving after the visible time. */
  sticky?: boolean;
}

interface ToastApi {
  /** Shows a toast; answers its id, for `dismiss`. */
  toast(text: string, type?: ToastType, options?: ToastOptions): number;
  /** Starts the exit of a toast still shown. */
  dismiss(id: number): void;
}

const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error('useToast must be used within a <ToastProvider>');
  return api;
}

const GLYPH: Record<ToastType, string> = { success: '✓', error: '✗', info: 'ℹ' };
const LOOK: Record<ToastType, { background: string; border: string; color: string; glow: string }> = {
  success: { background: 'rgba(14,22,18,0.94)', border: 'var(--vk-accent-soft)', color: 'var(--vk-accent)', glow: 'rgba(99,243,167,0.09)' },
  error: { background: 'rgba(22,14,16,0.94)', border: 'var(--vk-bad)', color: 'var(--vk-bad)', glow: 'rgba(255,138,164,0.09)' },
  info: { background: 'rgba(14,18,22,0.94)', border: 'var(--vk-accent-soft)', color: 'var(--vk-accent)', glow: 'rgba(99,243,167,0.09)' },
};
const POSE_STYLE: Record<Pose, { opacity: number; transform: string }> = {
  enter: { opacity: 0, transform: 'translateY(12px)' },
  visible: { opacity: 1, transform: 'none' },
  exit: { opacity: 0, transform: 'translateY(8px)' },
};

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ShownToast[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>[]>());
  // Screens that go away with the provider may still toast or dismiss from their own clean-up
  // (a call ended by leaving): nothing is scheduled once the provider is gone.
  const alive = useRef(true);

  const clearTimers = useCallback((id: number) => {
    for (const t of timers.current.get(id) ?? []) clearTimeout(t);
    timers.current.delete(id);
  }, []);

  const addTimer = useCallback((id: number, ms: number, fn: () => void) => {
    if (!alive.current) return;
    const list = timers.current.get(id) ?? [];
    list.push(setTimeout(fn, ms));
    timers.current.set(id, list);
  }, []);

  const remove = useCallback(
    (id: number) => {
      clearTimers(id);
      setToasts((list) => list.filter((t) => t.id !== id));
    },
    [clearTimers],
  );

  const startExit = useCallback(
    (id: number) => {
      clearTimers(id);
      setToasts((list) => list.map((t) => (t.id === id ? { ...t, pose: 'exit' } : t)));
      addTimer(id, TOAST_EXIT_MS, () => remove(id));
    },
    [addTimer, clearTimers, remove],
  );

  const toast = useCallback(
    (text: string, type: ToastType = 'info', options: ToastOptions = {}) => {
      const id = nextId.current++;
      setToasts((list) => {
        const next = [...list, { id, text, type, created: Date.now(), pose: 'enter' as Pose, onClick: options.onClick }];
        // The oldest beyond the limit go at once, without their exit.
        const dropped = next.slice(0, Math.max(0, next.length - MAX_TOASTS));
        for (const t of dropped) clearTimers(t.id);
        return next.slice(-MAX_TOASTS);
      });
      addTimer(id, TOAST_ENTER_MS, () => setToasts((list) => list.map((t) => (t.id === id && t.pose === 'enter' ? { ...t, pose: 'visible' } : t))));
      if (!options.sticky) addTimer(id, TOAST_VISIBLE_MS, () => startExit(id));
      return id;
    },
    [addTimer, clearTimers, startExit],
  );

  // A toast already gone is left alone: its exit and removal change nothing.
  const dismiss = startExit;

  useEffect(() => {
    alive.current = true;
    const all = timers.current;
    return () => {
      alive.current = false;
      for (const list of all.values()) list.forEach(clearTimeout);
      all.clear();
    };
  }, []);

  const api = useMemo(() => ({ toast, dismiss }), [toast, dismiss]);

  return (
    <ToastContext.Provider value={api}>
      {children}
      <div
        aria-live="polite"
        style={{
          position: 'fixed',
          left: 0,
          right: 0,
          bottom: 24,
          display: 'flex',
          flexDirection: 'column-reverse',
          alignItems: 'center',
          gap: 8,
          zIndex: 2147483000,
          pointerEvents: 'none',
        }}
      >
        {toasts.map((t) => {
          const look = LOOK[t.type];
          return (
            <div
              key={t.id}
              role="status"
              data-toast-type={t.type}
              data-pose={t.pose}
              onClick={() => {
                t.onClick?.();
                startExit(t.id);
              }}
              style={{
                pointerEvents: 'auto',
                cursor: 'pointer',
                borderRadius: 999,
                padding: '10px 18px',
                fontSize: 12,
                fontWeight: 500,
                color: 'var(--vk-fg-1)',
                whiteSpace: 'nowrap',
                background: look.background,
                border: `1px solid ${look.border}`,
                backdropFilter: 'blur(16px)',
                WebkitBackdropFilter: 'blur(16px)',
                boxShadow: `0 0 16px ${look.glow}, 0 8px 24px rgba(0,0,0,0.3)`,
                transition: 'opacity 200ms, transform 200ms',
                ...POSE_STYLE[t.pose],
              }}
            >
              <span style={{ fontWeight: 700, color: look.color, marginRight: 6 }}>{GLYPH[t.type]}</span>
              {t.text}
            </div>
          );
        })}
      </div>
    </ToastContext.Provider>
  );
}
