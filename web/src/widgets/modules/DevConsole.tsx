import { memo, useEffect, useRef, useState } from 'react';
import './DevConsole.css';
import { NUMERIC, smallButton, WidgetBody, type WidgetProps } from '../kit';
import { clearConsole, consoleEntries, installConsoleHooks, subscribeConsole, type ConsoleEntry } from '../logic/consoleFeed';

// Entries keep their identity across deliveries, so a line renders once.
const Line = memo(function Line({ entry }: { entry: ConsoleEntry }) {
  return (
    <div className="vk-console-line" data-entry={entry.n} data-time={entry.time} data-level={entry.level}>
      {entry.message}
    </div>
  );
});

export default function DevConsole({ size }: WidgetProps) {
  const [entries, setEntries] = useState<readonly ConsoleEntry[]>(() => {
    installConsoleHooks();
    return consoleEntries();
  });
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    installConsoleHooks();
    setEntries(consoleEntries());
    return subscribeConsole(setEntries);
  }, []);
  useEffect(() => {
    // Only its own list follows the newest line: scrollIntoView would scroll every scrolling
    // ancestor too, pulling the whole hub to this card at each console line. And in the next
    // frame, not here: reading the list's height now would lay out the whole hub at every
    // delivery, ahead of the frame that lays it out anyway.
    const el = list.current;
    if (!el) return;
    const frame = requestAnimationFrame(() => {
      el.scrollTop = el.scrollHeight;
    });
    return () => cancelAnimationFrame(frame);
  }, [entries]);

  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 11 }}>
        <span style={{ ...NUMERIC, color: 'var(--vk-fg-1)' }}>console</span>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: 'var(--vk-accent)' }} />
        <span data-live style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)', flex: 1 }}>LIVE · {entries.length}</span>
        <button type="button" style={smallButton} onClick={clearConsole}>clear</button>
      </div>
      <div ref={list} data-console-list="" className="cyber-scroll" style={{ ...NUMERIC, flex: 1, overflowY: 'auto', fontSize: 10, display: 'flex', flexDirection: 'column', gap: 1 }}>
        {entries.length === 0 ? (
          <div style={{ color: 'var(--vk-fg-4)', textAlign: 'center', padding: 8 }}>no logs yet · stdout idle</div>
        ) : (
          entries.map((e) => <Line key={e.n} entry={e} />)
        )}
      </div>
    </WidgetBody>
  );
}
