// The wallet screen against the real test relay and the fake chain behind the fake wallet.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Wallet } from 'ethers';
import { startTestRelay, type TestRelay } from '../../relay/testing/liveRelay';
import { installWallet, startFakeChain, type FakeChain } from '../../names/testing/liveChain';
import { authStore, settingsStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { initialSettingsFields } from '../../stores/settingsStore';
import { installFakeShell } from '../../test/fakeShell';
import { renderScreen } from '../../test/renderScreen';
import { NavContext, initialNav, type Nav } from '../../frame/nav';
import { ToastProvider } from '../../frame/toast';
import { WalletScreen } from './WalletScreen';
import { INJECTED_NO_RELAY, NO_INJECTED_WALLET } from './NoWallet';
import { NO_BROWSER_WALLET_PAYMENT } from '../../wallet/payments';

vi.setConfig({ testTimeout: 20_000 });

let relay: TestRelay;
let chain: FakeChain;
let registryAddress: string;
const CHAIN_ID = 31337;
// The fake wallet signs with the chain's first test key; the same key logs in to the relay.
const ME = new Wallet('0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d'); // TEST_KEYS[0] of tools/fake-chain
const me = ME.address.toLowerCase();

async function signIn(wallet: { address: string; signMessage(m: string): Promise<string> } = ME): Promise<string> {
  const post = async (path: string, body: unknown) =>
    (await fetch(relay.httpUrl + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })).json();
  const { message } = await post('/api/wallet/challenge', { walletAddress: wallet.address });
  const { token } = await post('/api/wallet/verify', { walletAddress: wallet.address, message, signature: await wallet.signMessage(message) });
  return token as string;
}
async function claimOnRelay(token: string, name: string, walletAddress: string) {
  await fetch(`${relay.httpUrl}/api/qiv/claim`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ token, name, walletAddress }),
  });
}

beforeAll(async () => {
  [relay, chain] = await Promise.all([startTestRelay(), startFakeChain(CHAIN_ID)]);
});
afterAll(async () => {
  delete window.ethereum;
  await Promise.all([relay.stop(), chain.stop()]);
});
beforeEach(async () => {
  await Promise.all([relay.control('reset', {}), chain.control('reset', {})]);
  registryAddress = (await chain.control('stats')).registryAddress;
  await relay.control('qiv-config', { chainId: CHAIN_ID });
  installWallet({ rpcUrl: chain.rpcUrl });
  settingsStore.setState({ ...initialSettingsFields(), relayServerUrl: relay.wsUrl });
  authStore.setState({ ...initialAuthFields(), flowState: 'authenticated', walletAddress: ME.address, relayToken: await signIn() });
});

const onchain = () => relay.control('qiv-config', { onchainEnabled: true, address: registryAddress, mode: 'onchain' });
function open(props: { sendRecipientPrefill?: string | null; qivNamePrefill?: string | null } = {}) {
  return renderScreen(<WalletScreen onNavigate={vi.fn()} {...props} />);
}
const nameInput = () => screen.getByRole('textbox', { name: '.qiv name' });
const typeName = (text: string) => fireEvent.change(nameInput(), { target: { value: text } });
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const status = () => screen.findByTestId('name-status');
// The outcome shows before the owned list has reloaded, and the buttons stay off until it has:
// the next click must wait for the whole action (Claim reads "Minting..." meanwhile).
async function statusReads(text: string | RegExp) {
  await waitFor(() => {
    expect(screen.getByTestId('name-status')).toHaveTextContent(text);
    expect(screen.queryByRole('button', { name: 'Minting...' })).toBeNull();
  });
  return screen.getByTestId('name-status');
}

describe('name hint', () => {
  it('says nothing for an empty input and the rule at once for an invalid one', () => {
    open();
    expect(screen.queryByTestId('name-hint')).toBeNull();
    typeName('ab');
    expect(screen.getByTestId('name-hint')).toHaveTextContent('QIV names use 3-32 lowercase letters, numbers, or middle hyphens.');
    expect(screen.getByTestId('name-hint')).toHaveAttribute('data-tone', 'warn');
  });

  it('checks a free name, then offers it', async () => {
    open();
    typeName('@Free-Name');
    expect(screen.getByTestId('name-hint')).toHaveTextContent('Checking free-name.qiv...');
    expect(screen.getByTestId('name-hint')).toHaveAttribute('data-tone', 'muted');
    await waitFor(() => expect(screen.getByTestId('name-hint')).toHaveTextContent('Available to claim: free-name.qiv'));
    expect(screen.getByTestId('name-hint')).toHaveAttribute('data-tone', 'good');
  });

  it('tells the user\'s own name from someone else\'s, with the source', async () => {
    const token = authStore.getState().relayToken!;
    await claimOnRelay(token, 'mine', me);
    const other = Wallet.createRandom();
    await claimOnRelay(await signIn(other), 'theirs', other.address);
    open();
    typeName('mine.qiv');
    await waitFor(() => expect(screen.getByTestId('name-hint')).toHaveTextContent(`Already yours via relay: mine.qiv -> ${me.slice(0, 8)}...${me.slice(-6)}`));
    expect(screen.getByTestId('name-hint')).toHaveAttribute('data-tone', 'good');
    await relay.control('qiv-source', { source: 'onchain' });
    typeName('theirs');
    const addr = other.address.toLowerCase();
    await waitFor(() => expect(screen.getByTestId('name-hint')).toHaveTextContent(`Already minted via on-chain to ${addr.slice(0, 8)}...${addr.slice(-6)}.`));
    expect(screen.getByTestId('name-hint')).toHaveAttribute('data-tone', 'warn');
  });

  it('hints a recipient address at once and resolves a recipient name', async () => {
    await claimOnRelay(authStore.getState().relayToken!, 'payee', me);
    open();
    const recipient = screen.getByRole('textbox', { name: 'Recipient' });
    fireEvent.change(recipient, { target: { value: ME.address } });
    expect(screen.getByTestId('recipient-hint')).toHaveTextContent(`Wallet ${me.slice(0, 8)}...${me.slice(-6)}`);
    fireEvent.change(recipient, { target: { value: 'payee.qiv' } });
    expect(screen.getByTestId('recipient-hint')).toHaveTextContent('Resolving .qiv...');
    await waitFor(() => expect(screen.getByTestId('recipient-hint')).toHaveTextContent(`payee.qiv -> ${me.slice(0, 8)}...${me.slice(-6)} via relay`));
  });
});

describe('name actions on the relay', () => {
  it('claims, lists, loads from the list, updates to the own address, transfers and revokes', async () => {
    open();
    await waitFor(() => expect(screen.getByTestId('owned-status')).toHaveTextContent('No .qiv names minted by this wallet yet.'));
    typeName('Relay-Name');
    click('Claim / Mint');
    expect(await statusReads(`relay-name.qiv minted to ${me.slice(0, 8)}...${me.slice(-6)}`)).toHaveClass('vk-result--good');
    const row = await screen.findByRole('button', { name: /relay-name\.qiv/ });
    expect(row).toHaveTextContent(`${me.slice(0, 6)}...${me.slice(-4)}`);

    typeName('');
    fireEvent.click(row);
    expect(nameInput()).toHaveValue('relay-name.qiv');
    expect(await status()).toHaveTextContent('Username loaded from owned list.');

    click('Update Target'); // the target left empty: the user's own address
    await statusReads(`relay-name.qiv updated to ${me.slice(0, 8)}...${me.slice(-6)}`);

    const next = Wallet.createRandom().address.toLowerCase();
    fireEvent.change(screen.getByRole('textbox', { name: 'New owner wallet' }), { target: { value: next } });
    click('Transfer Owner');
    await statusReads(`relay-name.qiv transferred to ${next.slice(0, 8)}...${next.slice(-6)}`);
    await waitFor(() => expect(screen.getByTestId('owned-status')).toHaveTextContent('No .qiv names minted by this wallet yet.'));
  });

  it('revokes, and says in the danger colour when the name was already inactive', async () => {
    await claimOnRelay(authStore.getState().relayToken!, 'gone', me);
    open();
    typeName('gone');
    click('Revoke');
    expect(await statusReads('gone.qiv revoked.')).toHaveClass('vk-result--good');
    click('Revoke');
    expect(await statusReads('gone.qiv was already inactive.')).toHaveClass('vk-result--bad');
  });

  it('without a relay token: no list, and a claim asks for the relay first', async () => {
    authStore.setState({ relayToken: null });
    open();
    expect(screen.getByTestId('owned-status')).toHaveTextContent('Connect wallet relay to list your .qiv names.');
    typeName('lonely');
    click('Claim / Mint');
    expect(await statusReads('Connect wallet relay first.')).toHaveClass('vk-result--bad');
  });

  it('keeps the actions off for a blank name, and Transfer for a blank new owner', () => {
    open();
    for (const name of ['Claim / Mint', 'Update Target', 'Revoke', 'Transfer Owner']) expect(screen.getByRole('button', { name })).toBeDisabled();
    typeName('abc');
    expect(screen.getByRole('button', { name: 'Claim / Mint' })).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Transfer Owner' })).toBeDisabled();
  });
});

describe('name actions on chain', () => {
  it('mints on chain first and the relay too; a failing relay write is ignored', async () => {
    await onchain();
    await relay.control('fail', { route: '/api/qiv/claim', status: 500, body: 'relay down' });
    open();
    typeName('Chain-Name');
    click('Claim / Mint');
    expect(screen.getByRole('button', { name: 'Minting...' })).toBeDisabled();
    const line = await statusReads(/^chain-name\.qiv minted on-chain\. Tx 0x[0-9a-f]{8}\.\.\.$/);
    expect(line).toHaveClass('vk-result--good');
    expect((await chain.control('stats')).names).toContain('chain-name');
  });

  it('shows "has not been minted yet" as a failure, though it contains "minted"', async () => {
    await onchain();
    open();
    typeName('nobody');
    fireEvent.change(screen.getByRole('textbox', { name: 'New owner wallet' }), { target: { value: Wallet.createRandom().address } });
    click('Transfer Owner');
    expect(await statusReads('nobody.qiv has not been minted yet.')).toHaveClass('vk-result--bad');
  });
});

describe('prefills', () => {
  it('fills each input once and clears the navigation\'s prefill', () => {
    const nav: Nav = { ...initialNav(), navigate: vi.fn(), navigateChat: vi.fn(), navigateHub: vi.fn(), navigateSettings: vi.fn() };
    const wrapper = ({ children }: { children: ReactNode }) => (
      <NavContext.Provider value={nav}>
        <ToastProvider>{children}</ToastProvider>
      </NavContext.Provider>
    );
    const view = render(<WalletScreen onNavigate={vi.fn()} sendRecipientPrefill=" pal.qiv " qivNamePrefill="night-owl.qiv" />, { wrapper });
    expect(screen.getByRole('textbox', { name: 'Recipient' })).toHaveValue('pal.qiv');
    expect(screen.getByTestId('send-result')).toHaveTextContent('Recipient loaded from chat.');
    expect(screen.getByTestId('send-result')).toHaveClass('vk-result--good');
    expect(nameInput()).toHaveValue('night-owl.qiv');
    expect(screen.getByTestId('name-status')).toHaveTextContent('Username loaded from profile.');
    expect(nav.navigateSettings).toHaveBeenCalledWith('wallet', { sendRecipient: null });
    expect(nav.navigateSettings).toHaveBeenCalledWith('wallet', { qivName: null });

    fireEvent.change(screen.getByRole('textbox', { name: 'Recipient' }), { target: { value: 'typed.qiv' } });
    view.rerender(<WalletScreen onNavigate={vi.fn()} sendRecipientPrefill={null} />);
    view.rerender(<WalletScreen onNavigate={vi.fn()} sendRecipientPrefill="pal.qiv" />);
    expect(screen.getByRole('textbox', { name: 'Recipient' })).toHaveValue('typed.qiv');
  });
});

describe('send money', () => {
  async function send(recipient: string, amount: string) {
    fireEvent.change(screen.getByRole('textbox', { name: 'Recipient' }), { target: { value: recipient } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Amount' }), { target: { value: amount } });
    await act(async () => click('Send'));
  }
  const transfersTo = async (address: string) =>
    ((await chain.control('stats')).transfers as Array<{ to: string; value: string }>).filter((t) => t.to === address.toLowerCase());

  it('pays a claimed name and shows the intent\'s amount, name and hash', async () => {
    const payee = Wallet.createRandom().address.toLowerCase();
    await claimOnRelay(authStore.getState().relayToken!, 'pay-me', payee);
    open();
    await send('pay-me.qiv', '0.01');
    const line = await screen.findByText(/^Sent 0\.01 native token to pay-me\.qiv\. Tx 0x[0-9a-f]{8}\.\.\.$/);
    expect(line).toHaveClass('vk-result--good');
    expect(await transfersTo(payee)).toEqual([expect.objectContaining({ value: '10000000000000000' })]);
  });

  it('refuses an intent the relay altered, and sends nothing', async () => {
    const payee = Wallet.createRandom().address.toLowerCase();
    await claimOnRelay(authStore.getState().relayToken!, 'pay-me', payee);
    await relay.control('payment-intent-next', { field: 'resolvedName', value: 'mallory.qiv' });
    open();
    await send('pay-me.qiv', '0.01');
    expect(await screen.findByText('Payment intent resolved name does not match recipient.')).toHaveClass('vk-result--bad');
    expect(await transfersTo(payee)).toEqual([]);
  });

  it('shows the relay\'s refusal in words', async () => {
    open();
    await send('ghost.qiv', '0.01');
    expect(await screen.findByText(/^No wallet holds the name ghost\.qiv\. Check the spelling/)).toHaveClass('vk-result--bad');
    expect(screen.queryByTestId('send-unavailable')).toBeNull();
  });

  it('without a browser wallet says at once that it cannot pay, and offers no Send', async () => {
    installWallet({ rpcUrl: chain.rpcUrl, none: true });
    open();
    expect(screen.getByTestId('send-unavailable')).toHaveTextContent(NO_BROWSER_WALLET_PAYMENT);
    fireEvent.change(screen.getByRole('textbox', { name: 'Recipient' }), { target: { value: Wallet.createRandom().address } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Amount' }), { target: { value: '0.5' } });
    expect(screen.getByRole('button', { name: 'Send' })).toBeDisabled();
  });
});

describe('without a wallet', () => {
  beforeEach(() => authStore.setState({ walletAddress: null }));

  it('creates a real wallet: the key goes to the back end, the phrase is shown once', async () => {
    const shell = installFakeShell({ store_wallet_key: { value: true } });
    open();
    expect(screen.getByText('No wallet connected')).toBeInTheDocument();
    click('Create New');
    const phrase = await screen.findByTestId('new-phrase');
    expect(phrase.querySelectorAll('li')).toHaveLength(12);
    const [{ privateKeyHex }] = shell.callsOf('store_wallet_key') as Array<{ privateKeyHex: string }>;
    expect(authStore.getState().walletAddress).toBe(new Wallet(`0x${privateKeyHex}`).address);
    expect(screen.getByTestId('wallet-address')).toHaveTextContent(authStore.getState().walletAddress!);
    click('I wrote it down');
    expect(screen.queryByTestId('new-phrase')).toBeNull();
  });

  it('keeps no wallet whose key the back end refused', async () => {
    installFakeShell({ store_wallet_key: { error: 'Secret Service unavailable' } });
    open();
    click('Create New');
    expect(await screen.findByRole('alert')).toHaveTextContent('Secret Service unavailable');
    expect(authStore.getState().walletAddress).toBeNull();
  });

  it('connects the injected wallet\'s account, or says there is none', async () => {
    installWallet({ rpcUrl: chain.rpcUrl, none: true });
    open();
    click('Connect Wallet');
    expect(await screen.findByRole('alert')).toHaveTextContent(NO_INJECTED_WALLET);
    installWallet({ rpcUrl: chain.rpcUrl });
    click('Connect Wallet');
    await waitFor(() => expect(authStore.getState().walletAddress).toBe(ME.address));
    // The relay cannot sign in with that account: the screen says so, and why.
    expect(await screen.findByTestId('injected-no-relay')).toHaveTextContent(INJECTED_NO_RELAY);
    expect(INJECTED_NO_RELAY).toMatch(/relay cannot sign in/);
  });
});

describe('the rest of the screen', () => {
  it('copies the address, draws the fixed grid and shows an example phrase that is no wallet\'s', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    open();
    click('Copy Address');
    expect(writeText).toHaveBeenCalledWith(ME.address);
    expect(screen.getByRole('button', { name: 'Copied!' })).toBeInTheDocument();
    expect(screen.getByTestId('decorative-qr').children).toHaveLength(64);
    expect(screen.getByText(/messages to people are not end-to-end encrypted, and the relay can read them/)).toBeInTheDocument();
    click('Reveal Seed Phrase');
    const words = [...screen.getByTestId('placeholder-phrase').querySelectorAll('li')].map((li) => li.textContent);
    expect(words).toHaveLength(12);
    const { Mnemonic } = await import('ethers');
    expect(Mnemonic.isValidMnemonic(words.join(' '))).toBe(false);
    expect(screen.getByRole('button', { name: 'Hide Seed' })).toHaveClass('vk-set-btn--danger');
  });
});
