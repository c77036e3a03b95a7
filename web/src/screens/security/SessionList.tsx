// The sessions shown on this screen. The system keeps no list of a user's sessions, so the
// list starts from fixed entries each time; revoking one removes it from the screen only.
import { useState } from 'react';
import { Dialog } from '../../components/Dialog';

export interface DemoSession {
  id: string;
  device: string;
  lastActive: string;
  current: boolean;
}

export const DEMO_SESSIONS: readonly DemoSession[] = [
  { id: 'macbook', device: 'MacBook Pro', lastActive: 'Now', current: true },
  { id: 'iphone', device: 'iPhone 15', lastActive: '2 hours ago', current: false },
  { id: 'ipad', device: 'iPad Air', lastActive: '1 day ago', current: false },
];

export function SessionList() {
  const [sessions, setSessions] = useState<DemoSession[]>(() => [...DEMO_SESSIONS]);
  const [ending, setEnding] = useState<DemoSession | null>(null);

  return (
    <>
      {sessions.map((s) => (
        <div
          key={s.id}
          className="vk-set-row"
          style={{ cursor: 'default', borderLeft: s.current ? '3px solid var(--vk-accent)' : undefined }}
          data-testid="session"
        >
          <span className="vk-set-row__text">
            <span className="vk-set-row__title">
              {s.device}
              {s.current && ' (this device)'}
            </span>
            <span className="vk-set-row__subtitle">{s.lastActive}</span>
          </span>
          {s.current ? (
            <span className="vk-tag" style={{ color: 'var(--vk-accent)', borderColor: 'var(--vk-accent)' }}>
              Current
            </span>
          ) : (
            <button type="button" className="vk-set-btn vk-set-btn--danger" onClick={() => setEnding(s)}>
              Revoke
            </button>
          )}
        </div>
      ))}
      {ending && (
        <Dialog
          title="End session?"
          onClose={() => setEnding(null)}
          buttons={
            <>
              <button type="button" className="vk-set-btn" onClick={() => setEnding(null)}>
                Cancel
              </button>
              <button
                type="button"
                className="vk-set-btn vk-set-btn--danger"
                onClick={() => {
                  setSessions((list) => list.filter((x) => x.id !== ending.id));
                  setEnding(null);
                }}
              >
                Revoke
              </button>
            </>
          }
        >
          <p>End session on {ending.device}?</p>
        </Dialog>
      )}
    </>
  );
}
