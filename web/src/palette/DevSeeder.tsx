import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../components/Icon';
import { useToast, type ToastType } from '../frame/toast';
import { resetAllData, seedTestData, simulateIncomingMessage } from './devSeedActions';
import './devSeeder.css';

interface Entry {
  label: string;
  icon: string;
  danger?: boolean;
  tone: ToastType;
  run: () => string;
}

const ENTRIES: Entry[] = [
  { label: 'Seed test data', icon: 'bolt', tone: 'success', run: seedTestData },
  { label: 'Simulate incoming msg', icon: 'bell', tone: 'info', run: simulateIncomingMessage },
  { label: 'Reset all data', icon: 'trash', danger: true, tone: 'info', run: resetAllData },
];

/** The floating development menu that fills or empties the local chat and widget data. */
export function DevSeeder() {
  const { toast } = useToast();
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);

  useEffect(() => {
    if (!open) return;
    itemRefs.current[0]?.focus();
    const onPointer = (e: PointerEvent) => {
      if (!rootRef.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointer);
    return () => document.removeEventListener('pointerdown', onPointer);
  }, [open]);

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) buttonRef.current?.focus();
  };

  const onMenuKey = (e: KeyboardEvent) => {
    const at = itemRefs.current.findIndex((el) => el === document.activeElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      close(true);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : ENTRIES.length - 1;
      itemRefs.current[(Math.max(at, 0) + step) % ENTRIES.length]?.focus();
    }
  };

  return (
    <div className="vk-seeder" ref={rootRef}>
      {open && (
        <div className="vk-seeder__menu" role="menu" aria-label="Dev tools" onKeyDown={onMenuKey}>
          {ENTRIES.map((entry, i) => (
            <button
              key={entry.label}
              ref={(el) => {
                itemRefs.current[i] = el;
              }}
              type="button"
              role="menuitem"
              className={entry.danger ? 'vk-seeder__item is-danger' : 'vk-seeder__item'}
              onClick={() => {
                toast(entry.run(), entry.tone);
                close(true);
              }}
            >
              <Icon name={entry.icon} size={16} />
              <span>{entry.label}</span>
            </button>
          ))}
        </div>
      )}
      <button
        ref={buttonRef}
        type="button"
        className={open ? 'vk-seeder__button is-open' : 'vk-seeder__button'}
        aria-label="Dev tools"
        title="Dev seeder"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Icon name="bolt" size={18} />
      </button>
    </div>
  );
}

export default DevSeeder;
