// What the wallet widgets show before a wallet is signed in.
import { NUMERIC, useStripForm } from '../kit';

export function NoWallet() {
  // The strip's 60 px tile has no room for the card's minimum height.
  const strip = useStripForm();
  return (
    <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', gap: 4, height: '100%', minHeight: strip ? 0 : 80 }}>
      <span style={{ fontSize: 12, color: 'var(--vk-fg-2)' }}>no wallet connected</span>
      <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>settings → wallet</span>
    </div>
  );
}
