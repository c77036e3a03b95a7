import { useEffect, useRef, useState } from 'react';
import type { WidgetProps } from '../registry';
import { clearConsole, consoleEntries, installConsoleHooks, subscribeConsole, type ConsoleEntry, type ConsoleLevel } from '../logic/consoleFeed';
import { WidgetBody, mono, smallButton } from '../kit/ui';

const LEVEL_COLOURS: Record<ConsoleLevel, string> = { INFO: 'var(--vk-fg-3)', WARN: 'var(--vk-warn)', ERROR: 'var(--vk-bad)' };

export default function DevConsole({ size }: WidgetProps) {
  const [entries, setEntries] = useState<readonly ConsoleEntry[]>(() => {
    installConsoleHooks();
    return consoleEntries();
  });
  const end = useRef<HTMLDivElement>(null);

  useEffect(() => {
    installConsoleHooks();
    setEntries(consoleEntries());
    return subscribeConsole(setEntries);
  }, []);
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: 'end' });
  }, [entries]);

  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 11 }}>
        <span style={{ ...mono, color: 'var(--vk-fg-1)' }}>console</span>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: 'var(--vk-accent)' }} />
        <span data-live style={{ ...mono, fontSize: 10, color: 'var(--vk-fg-3)', flex: 1 }}>LIVE · {entries.length}</span>
        <button type="button" style={smallButton} onClick={clearConsole}>clear</button>
      </div>
      <div className="cyber-scroll" style={{ ...mono, flex: 1, overflowY: 'auto', fontSize: 10, display: 'flex', flexDirection: 'column', gap: 1 }}>
        {entries.length === 0 ? (
          <div style={{ color: 'var(--vk-fg-4)', textAlign: 'center', padding: 8 }}>no logs yet · stdout idle</div>
        ) : (
          entries.map((e) => (
            <div key={e.n} data-entry={e.n} style={{ display: 'flex', gap: 6, paddingLeft: 4, borderLeft: e.level === 'INFO' ? '2px solid transparent' : `2px solid ${LEVEL_COLOURS[e.level]}` }}>
              <span style={{ color: 'var(--vk-fg-4)' }}>{e.time}</span>
              <span style={{ color: LEVEL_COLOURS[e.level] }}>{e.level}</span>
              <span style={{ color: 'var(--vk-fg-2)', whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>{e.message}</span>
            </div>
          ))
        )}
        <div ref={end} />
      </div>
    </WidgetBody>
  );
}
