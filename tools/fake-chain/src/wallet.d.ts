export interface FakeWalletOptions {
  rpcUrl: string;
  account?: number;
  chainId?: number | null;
  refuse?: boolean;
  none?: boolean;
}

export interface FakeWalletControl {
  requests: string[];
  set(next: Partial<FakeWalletOptions>): void;
}

export interface FakeEip1193 {
  isVeskFake: true;
  request(args: { method: string; params?: unknown[] | Record<string, unknown> }): Promise<any>;
  on(): void;
  removeListener(): void;
}

export function installFakeWallet(options: FakeWalletOptions, target?: object): FakeWalletControl;
export function createFakeWallet(options: FakeWalletOptions): { ethereum: FakeEip1193 | null; control: FakeWalletControl };
