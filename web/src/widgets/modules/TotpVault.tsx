import { useEffect, useRef, useState } from 'react';
import { copyText, Empty, Failure, field, Header, isRecord, NUMERIC, plainButton, readItems, RoundButton, SetAsideNote, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';
import { PERIOD, base32Decode, cleanSecret, totpCode } from '../logic/totp';

export interface TotpEntry {
  id: string;
  service: string;
  secret: string;
}

const isEntry = (v: unknown): v is TotpEntry => isRecord(v) && typeof v.id === 'string' && typeof v.service === 'string' && typeof v.secret === 'string';
const isEntries = readItems(isEntry);

const unixNow = () => Math.floor(Date.now() / 1000);

/** The new entry of the form, or the text that says why there is none. */
export function newEntry(service: string, secret: string, now = Date.now()): TotpEntry | string {
  const s = service.trim();
  const key = cleanSecret(secret);
  if (!s || !key) return 'Service and secret required';
  if (base32Decode(key).length === 0) return 'Invalid base32 secret';
  return { id: `totp-${now}`, service: s, secret: key };
}

export default function TotpVault({ id, size }: WidgetProps) {
  const [entries, setEntries, , setAside] = useStoredJson<TotpEntry[]>(`vesk-widget-totp-${id}`, () => [], isEntries, { writeAtMount: true });
  const [codes, setCodes] = useState<Record<string, string>>({});
  const [now, setNow] = useState(unixNow);
  const [formOpen, setFormOpen] = useState(false);
  const [service, setService] = useState('');
  const [secret, setSecret] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const generation = useRef(0);
  const window30 = Math.floor(now / PERIOD);

  useEffect(() => {
    const t = setInterval(() => setNow(unixNow()), 1000);
    return () => clearInterval(t);
  }, []);

  // Codes of all entries, again for each new window; a run overtaken by a newer one is dropped.
  useEffect(() => {
    const mine = ++generation.current;
    const at = window30 * PERIOD;
    void Promise.all(entries.map(async (e) => [e.id, await totpCode(e.secret, at)] as const)).then((pairs) => {
      if (generation.current === mine) setCodes(Object.fromEntries(pairs));
    });
  }, [entries, window30]);

  const left = PERIOD - (now % PERIOD);
  const colour = left < 10 ? 'var(--vk-bad)' : left < 20 ? 'var(--vk-warn)' : 'var(--vk-accent)';
  const circumference = 2 * Math.PI * 9;

  const add = () => {
    const made = newEntry(service, secret);
    if (typeof made === 'string') {
      setMessage(made);
      return;
    }
    setEntries((l) => [...l, made]);
    setService('');
    setSecret('');
    setMessage(null);
    setFormOpen(false);
  };

  return (
    <WidgetBody size={size}>
      <Header title="Vault">{!formOpen && <RoundButton label="+" title="Add secret" onClick={() => setFormOpen(true)} />}</Header>
      <SetAsideNote count={setAside} />
      {formOpen && (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
          <input aria-label="Service name" placeholder="Service name" value={service} onChange={(e) => setService(e.target.value)} style={field} autoFocus />
          <input aria-label="Base32 secret" placeholder="Base32 secret" value={secret} onChange={(e) => setSecret(e.target.value)} style={{ ...field, ...NUMERIC }} autoComplete="off" spellCheck={false} />
          {message && <Failure>{message}</Failure>}
          <div style={{ display: 'flex', gap: 4, justifyContent: 'flex-end' }}>
            <button type="button" style={smallButton} onClick={() => { setFormOpen(false); setMessage(null); setService(''); setSecret(''); }}>Cancel</button>
            <button type="button" style={{ ...smallButton, color: 'var(--vk-accent)' }} onClick={add}>Add</button>
          </div>
        </div>
      )}
      {entries.length === 0 ? (
        !formOpen && (
          <Empty hint="tap + to add a TOTP secret">vault empty</Empty>
        )
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4 }}>
          {entries.map((e) => {
            const code = codes[e.id] ?? '------';
            return (
              <div key={e.id} data-totp={e.id} style={{ display: 'flex', alignItems: 'center', gap: 8, background: 'var(--vk-bg-1)', borderRadius: 6, padding: '4px 6px' }}>
                <svg width={22} height={22} viewBox="0 0 22 22" aria-label={`${left} seconds left`}>
                  <circle cx={11} cy={11} r={9} fill="none" stroke="var(--vk-bg-3)" strokeWidth={2} />
                  <circle cx={11} cy={11} r={9} fill="none" stroke={colour} strokeWidth={2} strokeDasharray={circumference} strokeDashoffset={circumference * (1 - left / PERIOD)} transform="rotate(-90 11 11)" />
                  <text x={11} y={11} textAnchor="middle" dominantBaseline="central" fill={colour} style={{ fontSize: 8 }}>{left}</text>
                </svg>
                <span style={{ flex: 1, minWidth: 0, color: 'var(--vk-fg-2)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{e.service}</span>
                <button type="button" data-code title="Click to copy" onClick={() => void copyText(code).catch(() => {})} style={{ ...plainButton, ...NUMERIC, fontSize: 16, color: 'var(--vk-fg-1)' }}>
                  {code === '------' ? code : `${code.slice(0, 3)} ${code.slice(3)}`}
                </button>
                <button type="button" title="Delete" style={plainButton} onClick={() => setEntries((l) => l.filter((x) => x.id !== e.id))}>×</button>
              </div>
            );
          })}
        </div>
      )}
    </WidgetBody>
  );
}
