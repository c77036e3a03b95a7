// SEND MONEY: a payment intent from the relay, checked, then sent by the injected wallet.
import { useEffect, useRef, useState } from 'react';
import { getQivRegistryConfig, injectedWallet, recipientPlan, useNameHint } from '../../names';
import { createPaymentIntent, NO_BROWSER_WALLET_PAYMENT, sendNativePayment } from '../../wallet/payments';
import { HintLine, OutcomeLine } from './HintLine';
import { txShort, type Outcome } from './walletText';
import { errorText } from '../../text/errorText';

export interface SendMoneyPanelProps {
  base: string;
  recipientPrefill: string | null;
  /** Called once a prefill is in the input, so that it is not applied again. */
  onPrefillApplied(): void;
}

export function SendMoneyPanel({ base, recipientPrefill, onPrefillApplied }: SendMoneyPanelProps) {
  const [recipient, setRecipient] = useState('');
  const [amount, setAmount] = useState('');
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<Outcome | null>(null);
  const hint = useNameHint(`${recipient}\n${base}`, () => recipientPlan(base, recipient));
  // Only a browser wallet pays (the desktop window has none): said before anything is typed.
  const canPay = injectedWallet() !== null;
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const appliedPrefill = useRef<string | null>(null);
  useEffect(() => {
    const text = recipientPrefill?.trim() ?? '';
    if (text === '' || text === appliedPrefill.current) return;
    appliedPrefill.current = text;
    setRecipient(text);
    setResult({ text: 'Recipient loaded from chat.', ok: true });
    onPrefillApplied();
  }, [recipientPrefill]); // onPrefillApplied is a fresh function on every draw

  const send = async () => {
    setSending(true);
    setResult(null);
    try {
      const { chainId } = await getQivRegistryConfig(base);
      const intent = await createPaymentIntent(base, { recipient, amount, chainId });
      const { txHash } = await sendNativePayment(intent);
      if (!alive.current) return;
      setResult({ text: `Sent ${intent.amount} native token to ${intent.resolvedName ?? intent.toWalletAddress}. Tx ${txShort(txHash)}`, ok: true });
    } catch (error) {
      if (alive.current) setResult({ text: errorText(error), ok: false });
    } finally {
      if (alive.current) setSending(false);
    }
  };

  return (
    <div className="vk-box">
      {canPay ? (
        <p className="vk-muted" style={{ margin: 0 }}>
          Send native EVM token to a wallet address or .qiv name. The browser wallet of this window signs and pays from its own
          account, which may differ from the wallet address shown above.
        </p>
      ) : (
        <p className="vk-result vk-result--bad" data-testid="send-unavailable" style={{ margin: 0 }}>
          {NO_BROWSER_WALLET_PAYMENT}
        </p>
      )}
      <input
        className="vk-field vk-field--mono"
        aria-label="Recipient"
        placeholder="recipient.qiv or 0x..."
        spellCheck={false}
        autoCapitalize="off"
        value={recipient}
        onChange={(e) => setRecipient(e.target.value)}
      />
      <HintLine hint={hint} testId="recipient-hint" />
      <input
        className="vk-field vk-field--mono"
        aria-label="Amount"
        placeholder="0.01"
        inputMode="decimal"
        value={amount}
        onChange={(e) => setAmount(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && canPay && !sending && recipient.trim() !== '' && amount.trim() !== '') void send();
        }}
      />
      <div className="vk-set-btn-row">
        <button
          type="button"
          className="vk-set-btn vk-set-btn--primary"
          disabled={!canPay || sending || recipient.trim() === '' || amount.trim() === ''}
          onClick={() => void send()}
        >
          {sending ? 'Sending...' : 'Send'}
        </button>
      </div>
      <OutcomeLine outcome={result} testId="send-result" />
    </div>
  );
}
