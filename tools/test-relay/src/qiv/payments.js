// Payment intents as the relay issues them: the recipient resolved by the relay's registry,
// the amount in wei and the EIP-681 URI, under the rules the client checks them by.
import { NameRuleError } from './names.js';

const AMOUNT_RE = /^(0|[1-9][0-9]*)(?:\.([0-9]{1,18}))?$/;

/** Native tokens as typed ("0.01") to wei as decimal text. */
export function parseNativeAmount(text) {
  const m = typeof text === 'string' ? AMOUNT_RE.exec(text) : null;
  if (!m) throw new NameRuleError('amount must be a native-token decimal with up to 18 places');
  if (!/[1-9]/.test(text)) throw new NameRuleError('amount must be greater than zero');
  return (BigInt(m[1]) * 10n ** 18n + BigInt((m[2] ?? '').padEnd(18, '0'))).toString();
}

export function buildIntent({ recipient, amount, chainId, toWalletAddress, resolvedName, now }) {
  const amountWei = parseNativeAmount(amount);
  return {
    token: 'native',
    createdAt: now,
    toWalletAddress,
    recipientInput: recipient,
    resolvedName,
    chainId,
    amountWei,
    amount,
    eip681: `ethereum:${toWalletAddress}@${chainId}?value=${amountWei}`,
  };
}
