import { describe, expect, it } from 'vitest';
import { HDNodeWallet, Wallet, getAddress } from 'ethers';
import { createLocalWallet, walletQrDataUrl } from './localWallet';

describe('local wallet', () => {
  it('derives the first account of a fresh 12-word phrase', () => {
    const made = createLocalWallet();
    expect(made.mnemonic.split(' ')).toHaveLength(12);
    expect(made.privateKeyHex).toMatch(/^[0-9a-f]{64}$/);
    expect(made.address).toBe(getAddress(made.address));
    const fromPhrase = HDNodeWallet.fromPhrase(made.mnemonic, undefined, "m/44'/60'/0'/0/0");
    expect(fromPhrase.address).toBe(made.address);
    expect(new Wallet(`0x${made.privateKeyHex}`).address).toBe(made.address);
    expect(createLocalWallet().mnemonic).not.toBe(made.mnemonic);
  });

  it('draws the address as a PNG data URL', async () => {
    const url = await walletQrDataUrl('0x52908400098527886E0F7030069857D2E4169EE7');
    expect(url).toMatch(/^data:image\/png;base64,/);
    const png = atob(url.slice('data:image/png;base64,'.length));
    // Width from the IHDR chunk: 200 px.
    const width = (png.charCodeAt(16) << 24) | (png.charCodeAt(17) << 16) | (png.charCodeAt(18) << 8) | png.charCodeAt(19);
    expect(width).toBe(200);
  });
});
