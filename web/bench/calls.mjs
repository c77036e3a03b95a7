// How long a call takes from Accept to "Call active" on both sides, through the app and the
// test relay (two Chromium windows), against two bare peer connections in one page of the same
// run that exchange the same offer, answer and loopback candidates directly. Prints the medians
// and their ratio; times nothing else.
//   cd web && npm run build && node bench/calls.mjs [ROUNDS]
import { callPanel, openCallPair, statusShown } from '../e2e/callPair.mjs';
import { eventually, startTestRelay } from '../e2e/testRelay.mjs';
import { median } from './median.mjs';

const ROUNDS = Number(process.argv[2] ?? 10);
const WARMUP = 2;

// In each window: the wall-clock time of every press of Accept and of every change of the call
// status to "Call active" (both windows share the machine's clock).
function recordCallTimes() {
  const times = { accept: [], active: [] };
  window.__callTimes = times;
  document.addEventListener(
    'click',
    (e) => {
      if (e.target instanceof Element && e.target.closest('button')?.textContent === 'Accept') times.accept.push(Date.now());
    },
    true,
  );
  let last = null;
  new MutationObserver(() => {
    const status = document.querySelector('section.vesk-call-panel [role="status"]')?.textContent ?? null;
    if (status === 'Call active' && last !== 'Call active') times.active.push(Date.now());
    last = status;
  }).observe(document.body, { subtree: true, childList: true, characterData: true });
}

// Two peer connections in one page, signalling each other by hand as the app's two sides do,
// from the callee's "accept" (its media, its connection, the offer, the answer) until both have
// the other's track or are connected.
async function bareCall() {
  const audio = { audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } };
  const loopback = (c) => / (127\.0\.0\.1|::1) /.test(c.candidate);
  const stop = (s) => s.getTracks().forEach((t) => t.stop());
  const localA = await navigator.mediaDevices.getUserMedia(audio);
  const a = new RTCPeerConnection({ iceServers: [] });
  let b = null;
  const forB = [];
  a.onicecandidate = (e) => {
    if (!e.candidate?.candidate || !loopback(e.candidate)) return;
    if (b?.remoteDescription) b.addIceCandidate(e.candidate.toJSON()).catch(() => {});
    else forB.push(e.candidate.toJSON());
  };
  localA.getTracks().forEach((t) => a.addTrack(t, localA));
  const offer = await a.createOffer({ offerToReceiveAudio: true, offerToReceiveVideo: false });
  await a.setLocalDescription(offer);

  const t0 = performance.now();
  let doneA = null;
  let doneB = null;
  const both = new Promise((resolve) => {
    const check = () => doneA !== null && doneB !== null && resolve();
    const mark = (pc, set) => {
      pc.ontrack = () => (set(), check());
      pc.onconnectionstatechange = () => pc.connectionState === 'connected' && (set(), check());
    };
    mark(a, () => (doneA ??= performance.now()));
    b = new RTCPeerConnection({ iceServers: [] });
    mark(b, () => (doneB ??= performance.now()));
  });
  const forA = [];
  b.onicecandidate = (e) => {
    if (!e.candidate?.candidate || !loopback(e.candidate)) return;
    if (a.remoteDescription) a.addIceCandidate(e.candidate.toJSON()).catch(() => {});
    else forA.push(e.candidate.toJSON());
  };
  const localB = await navigator.mediaDevices.getUserMedia(audio);
  localB.getTracks().forEach((t) => b.addTrack(t, localB));
  await b.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
  for (const c of forB.splice(0)) b.addIceCandidate(c).catch(() => {});
  const answer = await b.createAnswer();
  await b.setLocalDescription(answer);
  await a.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
  for (const c of forA.splice(0)) a.addIceCandidate(c).catch(() => {});
  await both;
  const ms = Math.max(doneA, doneB) - t0;
  a.close();
  b.close();
  stop(localA);
  stop(localB);
  return ms;
}

const relay = await startTestRelay();
const [ada, bea] = await openCallPair(relay);
try {
  for (const app of [ada, bea]) await app.page.evaluate(recordCallTimes);
  const bare = [];
  const calls = [];
  for (let round = 0; round < WARMUP + ROUNDS; round += 1) {
    bare.push(await ada.page.evaluate(bareCall));

    await ada.page.getByRole('button', { name: 'Call', exact: true }).click();
    const accept = callPanel(bea.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled(), { interval: 5 });
    await accept.click();
    await statusShown(ada.page, 'Call active');
    await statusShown(bea.page, 'Call active');
    const [a, b] = await Promise.all([ada, bea].map((app) => app.page.evaluate(() => window.__callTimes)));
    calls.push(Math.max(a.active.at(-1), b.active.at(-1)) - b.accept.at(-1));
    await callPanel(ada.page).getByRole('button', { name: 'End' }).click();
    await statusShown(bea.page, 'Call ended');
    await callPanel(bea.page).getByRole('button', { name: 'End' }).click();
  }
  const b = median(bare.slice(WARMUP));
  const c = median(calls.slice(WARMUP));
  console.log(`rounds: ${ROUNDS}`);
  console.log(`two bare peer connections in one page, accept to both active: median ${b.toFixed(1)} ms`);
  console.log(`Accept to "Call active" on both sides through the app and the test relay: median ${c.toFixed(1)} ms`);
  console.log(`ratio: ${(c / b).toFixed(1)}x`);
  for (const app of [ada, bea]) if (app.errors.length) console.log('page errors:', app.errors);
} finally {
  for (const app of [ada, bea]) await app.close();
  await relay.stop();
}
