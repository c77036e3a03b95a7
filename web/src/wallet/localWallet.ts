// A wallet made in the page: a fresh 12-word phrase and its first account key.
import { HDNodeWallet, Mnemonic, randomBytes } from 'ethers';
import QRCode from 'qrcode';

export interface LocalWallet {
  /** EIP-55 checksummed address. */
  address: string;
  /** 64 lowercase hexadecimal digits, no "0x". */
  privateKeyHex: string;
  /** 12 words separated by single blanks. */
  mnemonic: string;
}

const ACCOUNT_PATH = "m/44'/60'/0'/0/0";

export function createLocalWallet(): LocalWallet {
  const mnemonic = Mnemonic.fromEntropy(randomBytes(16));
  const wallet = HDNodeWallet.fromMnemonic(mnemonic, ACCOUNT_PATH);
  return {
    address: wallet.address,
    privateKeyHex: wallet.privateKey.slice(2).toLowerCase(),
    mnemonic: mnemonic.phrase,
  };
}

/** A QR code of `text` as a PNG data URL (level M, 200 px, 2-module quiet zone, theme colours). */
export function walletQrDataUrl(text: string): Promise<string> {
  return QRCode.toDataURL(text, {
    errorCorrectionLevel: 'M',
    type: 'image/png',
    width: 200,
    margin: 2,
    color: { dark: '#63f3a7', light: '#040607' },
  });
}
