// What the receiver's page keeps while messages arrive: Ada sends to Bea (two Chromium users
// signed up through the screens and linked, on the test relay) at a steady rate, first with
// Bea's chat open, then with Bea on the Hub. Bea's JS heap is taken after a full collection at
// 0, 1,000 and the last message of each phase; printed: the heap, its growth per 1,000
// messages between the 1,000th and the last, the detached DOM nodes, and the 15 constructors
// holding the most at the end, with their growth. Kept history (the messages' records and
// texts) grows with the messages; garbage (detached nodes, listeners, closures, timers) should not.
//   cd web && npm run build && taskset -c 2,3 node bench/receiveHeap.mjs [MESSAGES] [PER_SECOND]
import { loadavg } from 'node:os';
import { eventually, startTestRelay } from '../e2e/testRelay.mjs';
import { takeSnapshot, summarise } from './heapSummary.mjs';
import { linkedUsers } from './linkedUsers.mjs';

const MESSAGES = Number(process.argv[2] ?? 5000);
const PER_SECOND = Number(process.argv[3] ?? 25);
const MARKS = [0, 1000, MESSAGES];
const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');
const mb = (bytes) => (bytes / 1048576).toFixed(2);

// In Ada's page: `count` messages typed into the composer and sent with Enter, at a steady rate.
function sendMessages([from, count, perSecond]) {
  const field = document.querySelector('textarea[aria-label="Message"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
  const started = performance.now();
  return new Promise((done) => {
    const send = (k) => {
      if (k === count) return done();
      setValue.call(field, `heap ${from + k}`);
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      setTimeout(() => send(k + 1), Math.max(0, started + ((k + 1) * 1000) / perSecond - performance.now()));
    };
    send(0);
  });
}

// Bea has message `n` when Ada's newest row, "heap n", shows it delivered (receipts go in order).
const lastDelivered = (page, n) =>
  page.evaluate((text) => {
    const rows = [...document.querySelectorAll('.vesk-thread [data-message-id]')];
    const row = rows.findLast((r) => r.querySelector('.vesk-msg-text')?.textContent === text);
    return ['delivered', 'read'].includes(row?.querySelector('.vesk-delivery-icon')?.getAttribute('data-status'));
  }, `heap ${n}`);

async function phase(label, ada, cdp, sentBefore) {
  const shots = [];
  for (let i = 0; i < MARKS.length; i += 1) {
    if (i > 0) {
      const count = MARKS[i] - MARKS[i - 1];
      await ada.page.evaluate(sendMessages, [sentBefore + MARKS[i - 1], count, PER_SECOND]);
      await eventually(() => lastDelivered(ada.page, sentBefore + MARKS[i] - 1), { timeout: 120_000, interval: 250 });
    }
    shots.push({ ...summarise(await takeSnapshot(cdp)), dom: await cdp.send('Memory.getDOMCounters') });
  }
  const [, one, last] = shots;
  const per = (a, b) => ((b - a) * 1000) / (MESSAGES - 1000);
  console.log(`\n${label}: heap ${shots.map((s) => mb(s.total)).join(' / ')} MB at ${MARKS.join(' / ')} messages; ` +
    `${mb(per(one.total, last.total))} MB per 1,000 after the 1,000th`);
  console.log(`detached DOM nodes ${shots.map((s) => s.detached).join(' / ')}; DOM nodes ${shots.map((s) => s.dom.nodes).join(' / ')}; ` +
    `event listeners ${shots.map((s) => s.dom.jsEventListeners).join(' / ')}; documents ${shots.map((s) => s.dom.documents).join(' / ')}`);
  console.log('constructor                               count  retained MB  self MB   per 1,000: count  retained MB');
  // The snapshot's own roots hold everything: they are left out.
  const top = [...last.groups].filter(([name]) => name !== '(synthetic)').sort((a, b) => b[1].retained - a[1].retained).slice(0, 15);
  for (const [name, g] of top) {
    const before = one.groups.get(name) ?? { count: 0, retained: 0 };
    console.log(`${name.slice(0, 40).padEnd(40)} ${String(g.count).padStart(6)} ${mb(g.retained).padStart(12)} ${mb(g.self).padStart(8)} ` +
      `${per(before.count, g.count).toFixed(0).padStart(17)} ${mb(per(before.retained, g.retained)).padStart(12)}`);
  }
}

const relay = await startTestRelay();
const apps = [];
try {
  const { ada, bea } = await linkedUsers(relay, apps);
  const cdp = await bea.page.context().newCDPSession(bea.page);
  console.log(`${MESSAGES} messages a phase at ${PER_SECOND} a second; load before ${load()}`);
  await phase("Bea's chat open", ada, cdp, 0);
  await bea.page.getByRole('button', { name: 'Hub', exact: true }).click();
  await bea.page.locator('.vesk-thread').waitFor({ state: 'detached' });
  await phase('Bea on the Hub', ada, cdp, MESSAGES);
  console.log(`\nload after ${load()}`);
  for (const app of apps) if (app.errors.length) console.log('page errors:', app.errors);
} finally {
  for (const app of apps) await app.close();
  await relay.stop();
}
