export * from './qivName';
export * from './qivHash';
export * from './qivRecord';
export * from './qivRelay';
export * from './qivContract';
export * from './nameHint';
export * from './walletAddress';
export * from './walletChatName';
