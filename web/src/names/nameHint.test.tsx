import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { qivQueryPlan, recipientPlan, useNameHint } from './nameHint';

const RECORD = {
  name: 'peer-01.qiv',
  walletAddress: '0x2222222222222222222222222222222222222222',
  ownerWallet: '0x2222222222222222222222222222222222222222',
};

function Hint({ query, recipient = false }: { query: string; recipient?: boolean }) {
  const hint = useNameHint(query, () => (recipient ? recipientPlan('http://relay', query) : qivQueryPlan('http://relay', query)));
  return <p data-tone={hint?.tone ?? 'none'}>{hint?.message ?? ''}</p>;
}

describe('name hint', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each([
    ['alice.eth', 'none', ''],
    ['hello', 'none', ''],
    ['ab.qiv', 'warn', 'Invalid .qiv name.'],
    ['peer-01.qiv ', 'muted', 'Resolving .qiv...'],
  ])('%j shows at once: %s %j', (query, tone, text) => {
    vi.spyOn(globalThis, 'fetch');
    render(<Hint query={query} />);
    expect(screen.getByRole('paragraph')).toHaveAttribute('data-tone', tone);
    expect(screen.getByRole('paragraph')).toHaveTextContent(text === '' ? /^$/ : text);
    expect(fetch).not.toHaveBeenCalled();
  });

  test.each([
    [' 0xABCDEF0000000000000000000000000000000001', 'good', 'Wallet 0xabcdef...000001'],
    ['0x52908400098527886E0F7030069857D2E4169EE7', 'good', 'Wallet 0x529084...169ee7'],
    ['0x52908400098527886E0F7030069857D2E4169Ee7', 'warn', 'Address checksum does not match: check for a typo'],
    ['0x123', 'warn', 'Not a wallet address: 0x followed by 40 hexadecimal digits.'],
  ])('a recipient address %j needs no lookup: %s %j', (query, tone, text) => {
    vi.spyOn(globalThis, 'fetch');
    render(<Hint query={query} recipient />);
    expect(screen.getByRole('paragraph')).toHaveAttribute('data-tone', tone);
    expect(screen.getByRole('paragraph')).toHaveTextContent(text);
    expect(fetch).not.toHaveBeenCalled();
  });

  test('the lookup starts 350 ms after the last change; an overtaken lookup never shows', async () => {
    let answer!: (r: Response) => void;
    const fetchMock = vi.spyOn(globalThis, 'fetch').mockImplementation(
      () => new Promise<Response>((ok) => (answer = ok)),
    );
    const { rerender } = render(<Hint query="peer-01.qiv" />);
    await act(() => vi.advanceTimersByTimeAsync(349));
    expect(fetchMock).not.toHaveBeenCalled();
    rerender(<Hint query="peer-0.qiv" />);
    await act(() => vi.advanceTimersByTimeAsync(349));
    expect(fetchMock).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(String(fetchMock.mock.calls[0][0])).toMatch(/peer-0\.qiv$/);
    // Typing on before the answer arrives: that answer is dropped.
    rerender(<Hint query="peer-01.qiv" />);
    await act(async () => answer(Response.json({ record: { ...RECORD, name: 'peer-0.qiv' }, source: 'relay' })));
    expect(screen.getByRole('paragraph')).toHaveTextContent('Resolving .qiv...');
    await act(() => vi.advanceTimersByTimeAsync(350));
    await act(async () => answer(Response.json({ record: RECORD, source: 'onchain' })));
    expect(screen.getByRole('paragraph')).toHaveTextContent('peer-01.qiv -> 0x222222...222222 via on-chain');
    expect(screen.getByRole('paragraph')).toHaveAttribute('data-tone', 'good');
  });

  test('a failed lookup shows its text', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('QIV_NAME_NOT_FOUND: ghost.qiv', { status: 404 }));
    render(<Hint query="ghost.qiv" />);
    await act(() => vi.advanceTimersByTimeAsync(350));
    expect(screen.getByRole('paragraph')).toHaveTextContent('No wallet holds the name ghost.qiv. Check the spelling, or ask the person for their wallet address.');
    expect(screen.getByRole('paragraph')).toHaveAttribute('data-tone', 'warn');
  });
});
