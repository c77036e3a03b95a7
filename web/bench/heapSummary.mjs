// A JS heap snapshot of a page (through its CDP session, after a full collection) summed up by
// constructor: how many objects, their own bytes, and the bytes they hold (retained: what would
// be freed with them, from the dominator tree; an object inside another of its own constructor
// counts once, with the outer one). Detached DOM nodes are counted on their own: a page that
// keeps them keeps garbage.

/** The page's heap after a full collection, as V8's snapshot JSON. */
export async function takeSnapshot(cdp) {
  let text = '';
  const onChunk = ({ chunk }) => (text += chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false, captureNumericValue: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
  return JSON.parse(text);
}

// The constructor a node is shown under: objects and native (DOM) objects by name, the rest by kind.
// V8 names each context by its id ("system / Context / scope @123"): they are one constructor.
const groupOf = (type, name) => (type === 'object' || type === 'native' ? name.replace(/ @\d+$/, '') : `(${type})`);

/** Per constructor `{ count, self, retained }`, the heap's total bytes and the detached DOM nodes. */
export function summarise(snapshot) {
  const { node_fields: nf, node_types: [types], edge_fields: ef, edge_types: [edgeTypes] } = snapshot.snapshot.meta;
  const { nodes, edges, strings } = snapshot;
  const N = nodes.length / nf.length;
  const [T, NAME, SELF, EDGES, DETACHED] = ['type', 'name', 'self_size', 'edge_count', 'detachedness'].map((f) => nf.indexOf(f));
  const [ET, TO] = ['type', 'to_node'].map((f) => ef.indexOf(f));
  const weak = edgeTypes.indexOf('weak');
  const firstEdge = new Uint32Array(N + 1);
  for (let i = 0; i < N; i += 1) firstEdge[i + 1] = firstEdge[i] + nodes[i * nf.length + EDGES];
  const target = (e) => edges[e * ef.length + TO] / nf.length;
  const strong = (e) => edges[e * ef.length + ET] !== weak;

  // Reverse post-order from the root (node 0) over strong edges, and each node's predecessors.
  const order = new Int32Array(N).fill(-1);
  const post = new Uint32Array(N);
  let reached = 0;
  const stack = [0];
  const next = new Uint32Array(N);
  order[0] = -2;
  next[0] = firstEdge[0];
  while (stack.length > 0) {
    const v = stack[stack.length - 1];
    if (next[v] < firstEdge[v + 1]) {
      const e = next[v]++;
      const w = target(e);
      if (strong(e) && order[w] === -1) {
        order[w] = -2;
        next[w] = firstEdge[w];
        stack.push(w);
      }
    } else {
      stack.pop();
      order[v] = reached;
      post[reached++] = v;
    }
  }
  const predCount = new Uint32Array(N + 1);
  for (let v = 0; v < N; v += 1)
    if (order[v] >= 0) for (let e = firstEdge[v]; e < firstEdge[v + 1]; e += 1) if (strong(e)) predCount[target(e) + 1] += 1;
  for (let v = 0; v < N; v += 1) predCount[v + 1] += predCount[v];
  const preds = new Uint32Array(predCount[N]);
  const fill = predCount.slice(0, N);
  for (let v = 0; v < N; v += 1)
    if (order[v] >= 0) for (let e = firstEdge[v]; e < firstEdge[v + 1]; e += 1) if (strong(e)) preds[fill[target(e)]++] = v;

  // Immediate dominators (Cooper, Harvey and Kennedy), on post-order numbers.
  const idom = new Int32Array(reached).fill(-1);
  const root = reached - 1;
  idom[root] = root;
  const meet = (a, b) => {
    while (a !== b) {
      while (a < b) a = idom[a];
      while (b < a) b = idom[b];
    }
    return a;
  };
  for (let changed = true; changed; ) {
    changed = false;
    for (let k = root - 1; k >= 0; k -= 1) {
      const v = post[k];
      let d = -1;
      for (let p = predCount[v]; p < predCount[v + 1]; p += 1) {
        const u = order[preds[p]];
        if (u >= 0 && idom[u] !== -1) d = d === -1 ? u : meet(u, d);
      }
      if (d !== -1 && idom[k] !== d) {
        idom[k] = d;
        changed = true;
      }
    }
  }

  // Retained bytes: each node's own, added up the dominator tree (children come first in post-order).
  const retained = new Float64Array(reached);
  for (let k = 0; k < reached; k += 1) retained[k] += nodes[post[k] * nf.length + SELF];
  for (let k = 0; k < root; k += 1) if (idom[k] >= 0) retained[idom[k]] += retained[k];

  const groups = new Map();
  const groupIds = new Int32Array(reached);
  const names = [];
  let detached = 0;
  for (let k = 0; k < reached; k += 1) {
    const base = post[k] * nf.length;
    const type = types[nodes[base + T]];
    const name = strings[nodes[base + NAME]];
    if (type === 'native' && (name.startsWith('Detached ') || (DETACHED >= 0 && nodes[base + DETACHED] === 2))) detached += 1;
    const key = groupOf(type, name);
    let g = groups.get(key);
    if (!g) {
      g = { id: names.length, count: 0, self: 0, retained: 0 };
      groups.set(key, g);
      names.push(key);
    }
    g.count += 1;
    g.self += nodes[base + SELF];
    groupIds[k] = g.id;
  }
  // A node counts towards its constructor's retained bytes unless one of its dominators has the same constructor.
  const byId = [...groups.values()];
  for (let k = 0; k < root; k += 1) {
    let outer = false;
    for (let d = idom[k]; d !== root && d >= 0 && !outer; d = idom[d]) outer = groupIds[d] === groupIds[k];
    if (!outer) byId[groupIds[k]].retained += retained[k];
  }
  return { total: retained[root], detached, groups: new Map([...groups].map(([k, { count, self, retained: r }]) => [k, { count, self, retained: r }])) };
}
