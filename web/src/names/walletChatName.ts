/** A wallet address as chats show it: "0x1234...abcd". */
export function shortWalletAddress(address: string): string {
  const a = address.trim();
  return `${a.slice(0, 6)}...${a.slice(-4)}`;
}

/** The name a new wallet chat gets from its peer's address: "Wallet 0x1234...abcd". */
export function walletChatName(peerAddress: string): string {
  return `Wallet ${shortWalletAddress(peerAddress.toLowerCase())}`;
}
