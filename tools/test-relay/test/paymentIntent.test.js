import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { startRelay } from '../src/relay.js';
import { post, signIn } from './helpers.js';

let relay;
before(async () => {
  relay = await startRelay({ control: true });
});
after(() => relay.close());
beforeEach(() => post(relay.httpUrl, '/__control/reset', {}));

const ask = (body) => post(relay.httpUrl, '/api/qiv/payment-intent', body);

test('an intent for a claimed name pays the wallet the name resolves to', async () => {
  const user = await signIn(relay.httpUrl);
  const to = '0x' + 'ab'.repeat(20);
  await post(relay.httpUrl, '/api/qiv/claim', { token: user.token, name: 'ada', walletAddress: to });
  const before = Date.now();
  const { status, json } = await ask({ recipient: '@Ada', amount: '0.01', chainId: 31337 });
  assert.equal(status, 200);
  const { createdAt, ...rest } = json.intent;
  assert.ok(createdAt >= before && createdAt <= Date.now());
  assert.deepEqual(rest, {
    token: 'native',
    toWalletAddress: to,
    recipientInput: '@Ada',
    resolvedName: 'ada.qiv',
    chainId: 31337,
    amountWei: '10000000000000000',
    amount: '0.01',
    eip681: `ethereum:${to}@31337?value=10000000000000000`,
  });
});

test('a wallet recipient is paid directly, with a null name', async () => {
  const to = '0x' + 'Cd'.repeat(20);
  const { json } = await ask({ recipient: to, amount: '1.5', chainId: 1 });
  assert.equal(json.intent.toWalletAddress, to.toLowerCase());
  assert.equal(json.intent.resolvedName, null);
  assert.equal(json.intent.amountWei, '1500000000000000000');
});

test('refusals: unknown name, bad name, bad amount, bad chain', async () => {
  const cases = [
    [{ recipient: 'ghost.qiv', amount: '1', chainId: 1 }, 404, 'QIV_NAME_NOT_FOUND: ghost.qiv'],
    [{ recipient: 'peer.eth', amount: '1', chainId: 1 }, 400, 'QIV names must use the .qiv suffix.'],
    [{ recipient: '0x' + '1'.repeat(40), amount: '0', chainId: 1 }, 400, 'amount must be greater than zero'],
    [{ recipient: '0x' + '1'.repeat(40), amount: '1.', chainId: 1 }, 400, 'amount must be a native-token decimal with up to 18 places'],
    [{ recipient: '0x' + '1'.repeat(40), amount: '1', chainId: 0 }, 400, 'chainId must be a whole number from 1'],
    [{ amount: '1', chainId: 1 }, 400, 'recipient is required'],
  ];
  for (const [body, status, text] of cases) assert.deepEqual([(await ask(body)).status, (await ask(body)).text], [status, text]);
});

test('the switch alters one field of the next intent only', async () => {
  const body = { recipient: '0x' + '1'.repeat(40), amount: '0.01', chainId: 1 };
  await post(relay.httpUrl, '/__control/payment-intent-next', { field: 'amountWei', value: '20000000000000000' });
  assert.equal((await ask(body)).json.intent.amountWei, '20000000000000000');
  assert.equal((await ask(body)).json.intent.amountWei, '10000000000000000');
  await post(relay.httpUrl, '/__control/payment-intent-next', { field: 'resolvedName', remove: true });
  assert.equal('resolvedName' in (await ask(body)).json.intent, false);
});
