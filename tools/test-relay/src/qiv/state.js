// The relay's own name registry (in memory) and the registry settings it announces.
export const NOT_FOUND = 'QIV_NAME_NOT_FOUND';

export function createQivState() {
  return {
    names: new Map(), // normalised name -> record
    // The error fragment travels with the settings so clients can decode the contract's revert.
    config: { mode: 'relay', chainId: 1, address: null, rpcConfigured: false, onchainEnabled: false, abi: ['error QivNameNotFound(string label)'] },
    source: 'relay', // what resolve answers as `source` ("onchain" when a test says so)
  };
}
