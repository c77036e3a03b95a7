// The relay server field: test a URL without storing it, or save it for every later session.
import { useEffect, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import { DEFAULT_RELAY_URL } from '../../relay/relayUrl';
import { useRelayStore, useSettingsStore } from '../../stores';
import { savedLine, saveRelayUrl, testRelayConnection, type RelayResult } from './relaySettings';

export function RelaySection() {
  const relayServerUrl = useSettingsStore((s) => s.relayServerUrl);
  const status = useRelayStore((s) => s.status);
  const failure = useRelayStore((s) => s.failure);
  // Taken once: the field is not refreshed by later store changes while the screen is shown.
  const [field, setField] = useState(() => relayServerUrl ?? DEFAULT_RELAY_URL);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<RelayResult | null>(null);
  // After a Save, the line follows the session to the saved relay instead of a fixed text.
  const [saved, setSaved] = useState(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const blank = field.trim() === '';
  const line = saved ? savedLine(status, failure) : result && { tone: result.ok ? 'good' : 'bad', text: result.text };
  const current = relayServerUrl ?? DEFAULT_RELAY_URL;

  const test = async () => {
    setResult(null);
    setSaved(false);
    setTesting(true);
    const outcome = await testRelayConnection(field);
    if (!mounted.current) return;
    setTesting(false);
    setResult(outcome);
  };

  return (
    <div className="vk-box">
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <span className="vk-set-row__tile">
          <Icon name="link" size={18} />
        </span>
        <div style={{ display: 'flex', flexDirection: 'column' }}>
          <span className="vk-set-row__title">Relay Server</span>
          <span className="vk-muted">Status: {status}</span>
        </div>
      </div>
      {failure && status !== 'connected' && (
        <p className="vk-result vk-result--bad" data-testid="relay-failure">
          {failure}
        </p>
      )}
      <input
        className="vk-field vk-field--mono"
        aria-label="Relay server URL"
        placeholder="ws://host:port"
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        value={field}
        onChange={(e) => setField(e.target.value)}
      />
      {line && (
        <p className={`vk-result vk-result--${line.tone}`} role="status">
          {line.text}
        </p>
      )}
      <div className="vk-set-btn-row">
        <button type="button" className="vk-set-btn" disabled={testing || blank} onClick={() => void test()}>
          {testing ? 'Testing...' : 'Test Connection'}
        </button>
        <button
          type="button"
          className="vk-set-btn vk-set-btn--primary"
          disabled={blank || field.trim() === current}
          onClick={() => {
            const outcome = saveRelayUrl(field);
            setSaved(outcome.ok);
            setResult(outcome.ok ? null : outcome);
          }}
        >
          Save
        </button>
      </div>
    </div>
  );
}
