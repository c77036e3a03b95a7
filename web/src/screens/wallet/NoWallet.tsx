// The wallet screen without a wallet: take the injected wallet's account, or make a real
// wallet as registration does. Neither stores an address without a key behind it.
import { useState } from 'react';
import { BrowserProvider, getAddress } from 'ethers';
import { backendApi } from '../../bridge';
import { Icon } from '../../components/Icon';
import { injectedWallet } from '../../names';
import { authStore } from '../../stores';
import { createLocalWallet } from '../../wallet/localWallet';
import { errorText } from '../../text/errorText';

export const NO_INJECTED_WALLET = 'No browser wallet found in this window. Create a new wallet instead.';

/** Why the relay stays disconnected with a browser wallet's account, and what works instead. */
export const INJECTED_NO_RELAY =
  'The relay cannot sign in with a browser wallet’s account: its key stays in the browser wallet, and the relay signs in with a key kept by this app. Payments and on-chain .qiv names work with it; for messaging through the relay, use a wallet created here (Create New).';

export function NoWallet({ onCreated, onConnected }: { onCreated(mnemonic: string): void; onConnected(): void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const connect = async () => {
    setError(null);
    const ethereum = injectedWallet();
    if (!ethereum) {
      setError(NO_INJECTED_WALLET);
      return;
    }
    setBusy(true);
    const provider = new BrowserProvider(ethereum);
    try {
      const accounts = (await provider.send('eth_requestAccounts', [])) as unknown;
      const first = Array.isArray(accounts) ? accounts[0] : undefined;
      if (typeof first !== 'string') throw new Error('The browser wallet offered no account.');
      authStore.getState().setWallet(getAddress(first));
      onConnected();
    } catch (e) {
      setError(errorText(e));
    } finally {
      provider.destroy();
      setBusy(false);
    }
  };

  const create = async () => {
    setError(null);
    setBusy(true);
    try {
      const wallet = createLocalWallet();
      // The key goes to the back end first: an address whose key was not kept would be lost.
      await backendApi.storeWalletKey(wallet.privateKeyHex);
      onCreated(wallet.mnemonic);
      authStore.getState().setWallet(wallet.address);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="vk-box" style={{ alignItems: 'center', textAlign: 'center', padding: 28 }}>
      <span className="vk-set-row__tile" style={{ width: 56, height: 56 }}>
        <Icon name="wallet" size={28} />
      </span>
      <span className="vk-set-row__title" style={{ fontSize: 16 }}>
        No wallet connected
      </span>
      <p className="vk-muted" style={{ margin: 0, maxWidth: 360 }}>
        Connect an existing wallet or create a new one to sign in to the relay for messaging and to make payments.
      </p>
      <div className="vk-set-btn-row" style={{ justifyContent: 'center' }}>
        <button type="button" className="vk-set-btn" disabled={busy} onClick={() => void connect()}>
          Connect Wallet
        </button>
        <button type="button" className="vk-set-btn vk-set-btn--primary" disabled={busy} onClick={() => void create()}>
          Create New
        </button>
      </div>
      <p className="vk-muted" style={{ margin: 0, maxWidth: 360, fontSize: 12 }}>
        {INJECTED_NO_RELAY}
      </p>
      {error && (
        <p className="vk-result vk-result--bad" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
