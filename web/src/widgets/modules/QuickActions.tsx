import { useState } from 'react';
import { field, Icon, isRecord, plainButton, readItems, SetAsideNote, smallButton, useStoredJson, useStripForm, WidgetBody, type IconName, type WidgetProps } from '../kit';
import { lockApp } from '../../session/lockApp';

export interface QuickAction {
  id: string;
  label: string;
  icon: string;
  command: string;
}

export const DEFAULT_ACTIONS: QuickAction[] = [
  { id: 'new-chat', label: 'New Chat', icon: '💬', command: 'new-chat' },
  { id: 'lock', label: 'Lock App', icon: '🔒', command: 'lock-app' },
  { id: 'search', label: 'Search', icon: '🔍', command: 'open-search' },
  { id: 'screenshot', label: 'Screenshot', icon: '📷', command: 'screenshot' },
  { id: 'notes', label: 'Notes', icon: '📝', command: 'open-notes' },
  { id: 'calc', label: 'Calculator', icon: '🔢', command: 'open-calc' },
];

const isAction = (v: unknown): v is QuickAction =>
  isRecord(v) && typeof v.id === 'string' && typeof v.label === 'string' && typeof v.icon === 'string' && typeof v.command === 'string';
const isActions = readItems(isAction);

// The built-in actions draw the app's own icons; an action the user added keeps the text typed for it.
const ACTION_ICONS: Record<string, IconName> = {
  'new-chat': 'chat',
  'lock-app': 'lock',
  'open-search': 'search',
  screenshot: 'image',
  'open-notes': 'compose',
  'open-calc': 'calculator',
};

function ActionIcon({ action, size }: { action: QuickAction; size: number }) {
  const name = ACTION_ICONS[action.command];
  return name ? <Icon name={name} size={size} /> : <span aria-hidden="true" style={{ fontSize: size, lineHeight: 1 }}>{action.icon}</span>;
}

const OPEN_WIDGET: Record<string, string> = { 'open-notes': 'quick-notes', 'open-calc': 'calculator', screenshot: 'screenshot-tool' };

/** What a tile does: the window events for the shell, and the lock. Failures are ignored. */
export function runQuickAction(command: string): void {
  try {
    window.dispatchEvent(new CustomEvent('vesk:quick-action', { detail: { command } }));
    if (command === 'lock-app') {
      void lockApp();
    } else if (command === 'open-search') {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', metaKey: true, bubbles: true }));
    } else if (command === 'new-chat') {
      window.dispatchEvent(new CustomEvent('vesk:navigate', { detail: { to: '/chat/new' } }));
    } else if (OPEN_WIDGET[command]) {
      window.dispatchEvent(new CustomEvent('vesk:open-widget', { detail: { id: OPEN_WIDGET[command] } }));
    }
  } catch {
    // A quick action never takes the widget down.
  }
}

/** The action "+ add action" makes, or null for a blank label. */
export function newAction(icon: string, label: string, now = Date.now()): QuickAction | null {
  const l = label.trim();
  if (!l) return null;
  return { id: `action-${now}`, label: l, icon: icon.trim() || '⭐', command: 'custom' };
}

export default function QuickActions({ id, size }: WidgetProps) {
  const [actions, setActions, , setAside] = useStoredJson<QuickAction[]>(`vesk-widget-quickactions-${id}`, () => DEFAULT_ACTIONS, isActions);
  const [editing, setEditing] = useState(false);
  const strip = useStripForm();
  const [adding, setAdding] = useState(false);
  const [icon, setIcon] = useState('⭐');
  const [label, setLabel] = useState('');

  const add = () => {
    const a = newAction(icon, label);
    if (!a) return;
    setActions((l) => [...l, a]);
    setIcon('⭐');
    setLabel('');
    setAdding(false);
  };

  if (strip) {
    // The strip's 60 px tile: every action as an icon, its name in its label; editing is in the hub.
    return (
      <WidgetBody size={size}>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(6, 1fr)', gap: 3 }}>
          {actions.map((a) => (
            <button
              key={a.id}
              type="button"
              data-action={a.id}
              aria-label={a.label}
              title={a.label}
              onClick={() => runQuickAction(a.command)}
              style={{ height: 44, minWidth: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', padding: 0, background: 'var(--vk-bg-1)', border: '1px solid var(--vk-line)', borderRadius: 6, color: 'var(--vk-fg-2)', cursor: 'pointer' }}
            >
              <ActionIcon action={a} size={18} />
            </button>
          ))}
        </div>
      </WidgetBody>
    );
  }
  return (
    <div
      onContextMenu={(e) => {
        // The right-click is this widget's edit switch; the card's menu around it must not open too.
        e.preventDefault();
        e.stopPropagation();
        setEditing((x) => !x);
        setAdding(false);
      }}
      // The keyboard's way to the same switch: the menu key or Shift+F10 on a tile toggles edit
      // mode (instead of the card's menu), Escape leaves it.
      aria-keyshortcuts="Shift+F10"
      onKeyDown={(e) => {
        const menuKey = e.key === 'ContextMenu' || (e.shiftKey && e.key === 'F10');
        if (!menuKey && !(editing && e.key === 'Escape' && !adding)) return;
        e.preventDefault();
        e.stopPropagation();
        setEditing((x) => (menuKey ? !x : false));
        setAdding(false);
      }}
      style={{ height: '100%' }}
    >
      <WidgetBody size={size}>
        <SetAsideNote count={setAside} />
        {editing && <div style={{ fontSize: 10, color: 'var(--vk-warn)', textAlign: 'center' }}>edit mode · right-click to exit</div>}
        <div style={{ display: 'grid', gridTemplateColumns: `repeat(${size === 'small' ? 2 : 3}, 1fr)`, gap: 6 }}>
          {actions.map((a) => (
            <div key={a.id} style={{ position: 'relative' }}>
              <button
                type="button"
                data-action={a.id}
                onClick={() => {
                  if (!editing) runQuickAction(a.command);
                }}
                style={{ width: '100%', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 2, padding: '8px 4px', background: 'var(--vk-bg-1)', border: '1px solid var(--vk-line)', borderRadius: 8, color: 'var(--vk-fg-2)', cursor: 'pointer', fontSize: 11 }}
              >
                <ActionIcon action={a} size={18} />
                <span>{a.label}</span>
              </button>
              {editing && (
                <button type="button" title="Remove" aria-label={`Remove ${a.label}`} onClick={() => setActions((l) => l.filter((x) => x.id !== a.id))} style={{ ...plainButton, position: 'absolute', top: 0, right: 0, color: 'var(--vk-bad)' }}>
                  ×
                </button>
              )}
            </div>
          ))}
        </div>
        {editing && !adding && <button type="button" style={smallButton} onClick={() => setAdding(true)}>+ add action</button>}
        {editing && adding && (
          <div style={{ display: 'flex', gap: 4 }}>
            <input aria-label="Icon" placeholder="Icon" value={icon} onChange={(e) => setIcon(e.target.value)} style={{ ...field, width: 44 }} />
            <input aria-label="Label" placeholder="Label" value={label} onChange={(e) => setLabel(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && add()} style={field} />
            <button type="button" style={smallButton} onClick={add}>Add</button>
          </div>
        )}
      </WidgetBody>
    </div>
  );
}
