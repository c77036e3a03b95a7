// The .qiv registry contract, run in JavaScript behind the same ABI a deployed one would have:
// calldata is decoded and answers encoded with ethers' Interface, and failures revert with the
// contract's custom errors.
import { Interface, getAddress } from 'ethers';

export const REGISTRY_ABI = [
  'function resolve(string label) view returns (tuple(address owner,address walletAddress,bytes32 contentHash,bytes32 recordHash,string resolver,uint64 mintedAt,uint64 updatedAt,uint64 expiresAt,uint8 status))',
  'function claim(string label,address walletAddress,bytes32 contentHash,bytes32 recordHash,string resolver,uint64 expiresAt)',
  'function updateRecord(string label,address walletAddress,bytes32 contentHash,bytes32 recordHash,string resolver,uint64 expiresAt)',
  'function transferName(string label,address nextOwner,bytes32 contentHash,bytes32 recordHash)',
  'function revoke(string label)',
  'error QivNameNotFound(string label)',
  'error QivNameTaken(string label)',
  'error QivNotOwner(string label)',
  'error QivInvalidLabel(string label)',
];

export const registryInterface = new Interface(REGISTRY_ABI);

// Any non-empty code marks the address as a contract for eth_getCode.
export const REGISTRY_CODE = '0x6080604052600436106100' + 'fe'.repeat(16);

const LABEL_RE = /^[a-z0-9](?:[a-z0-9-]{1,30})[a-z0-9]$/;

export class Revert extends Error {
  constructor(data, reason) {
    super(reason);
    this.data = data;
  }
}

function revert(name, label) {
  return new Revert(registryInterface.encodeErrorResult(name, [label]), `${name}(${label})`);
}

export function createRegistry() {
  return { names: new Map() }; // label -> record (times in seconds)
}

function live(record, nowSeconds) {
  return record && record.status === 1 && (record.expiresAt === 0n || record.expiresAt > BigInt(nowSeconds));
}

function ownedRecord(registry, label, from) {
  const record = registry.names.get(label);
  if (!record) throw revert('QivNameNotFound', label);
  if (record.owner.toLowerCase() !== from.toLowerCase()) throw revert('QivNotOwner', label);
  return record;
}

const functions = {
  resolve(registry, _ctx, [label]) {
    const record = registry.names.get(label);
    if (!record) throw revert('QivNameNotFound', label);
    return [record];
  },
  claim(registry, ctx, [label, walletAddress, contentHash, recordHash, resolver, expiresAt]) {
    if (!LABEL_RE.test(label)) throw revert('QivInvalidLabel', label);
    if (live(registry.names.get(label), ctx.now)) throw revert('QivNameTaken', label);
    const now = BigInt(ctx.now);
    ctx.write(() =>
      registry.names.set(label, {
        owner: getAddress(ctx.from),
        walletAddress,
        contentHash,
        recordHash,
        resolver,
        mintedAt: now,
        updatedAt: now,
        expiresAt,
        status: 1,
      }),
    );
    return [];
  },
  updateRecord(registry, ctx, [label, walletAddress, contentHash, recordHash, resolver, expiresAt]) {
    const record = ownedRecord(registry, label, ctx.from);
    ctx.write(() => Object.assign(record, { walletAddress, contentHash, recordHash, resolver, expiresAt, updatedAt: BigInt(ctx.now) }));
    return [];
  },
  transferName(registry, ctx, [label, nextOwner, contentHash, recordHash]) {
    const record = ownedRecord(registry, label, ctx.from);
    ctx.write(() => Object.assign(record, { owner: nextOwner, contentHash, recordHash, updatedAt: BigInt(ctx.now) }));
    return [];
  },
  revoke(registry, ctx, [label]) {
    ownedRecord(registry, label, ctx.from);
    ctx.write(() => registry.names.delete(label));
    return [];
  },
};

/**
 * Runs one call. `commit` false (eth_call, eth_estimateGas) decodes, checks and answers without
 * changing anything. Answers the encoded result; throws a Revert.
 */
export function callRegistry(registry, { from, data, now, commit }) {
  let parsed;
  try {
    parsed = registryInterface.parseTransaction({ data });
  } catch {
    parsed = null;
  }
  if (!parsed) throw new Revert('0x', 'unknown function selector');
  const ctx = { from: from ?? '0x0000000000000000000000000000000000000000', now, write: (fn) => commit && fn() };
  const result = functions[parsed.name](registry, ctx, [...parsed.args]);
  return registryInterface.encodeFunctionResult(parsed.fragment, result);
}

/** Puts a record in place as it stands (tests: status 0, an expiry in the past, odd hashes). */
export function seedRecord(registry, label, fields) {
  registry.names.set(label, {
    owner: getAddress(fields.owner),
    walletAddress: getAddress(fields.walletAddress),
    contentHash: fields.contentHash,
    recordHash: fields.recordHash,
    resolver: fields.resolver ?? 'qiv-registry',
    mintedAt: BigInt(fields.mintedAt ?? 0),
    updatedAt: BigInt(fields.updatedAt ?? 0),
    expiresAt: BigInt(fields.expiresAt ?? 0),
    status: fields.status ?? 1,
  });
}
