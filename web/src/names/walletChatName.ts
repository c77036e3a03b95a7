/** The name a new wallet chat gets from its peer's address: "Wallet 0x1234...abcd". */
export function walletChatName(peerAddress: string): string {
  const peer = peerAddress.trim().toLowerCase();
  return `Wallet ${peer.slice(0, 6)}...${peer.slice(-4)}`;
}
