// jsdom brings its own Uint8Array, so bytes made by Node (crypto digests, TextEncoder) fail
// `instanceof Uint8Array` checks in libraries such as ethers. Tests use Node's one throughout.
const nodeUint8Array = Object.getPrototypeOf(Buffer.prototype).constructor as Uint8ArrayConstructor;
if (globalThis.Uint8Array !== nodeUint8Array) {
  globalThis.Uint8Array = nodeUint8Array;
}
