import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.mjs';

test('the app loads with the fake shell and sees the desktop flag', async () => {
  const app = await openApp({ shell: {} });
  try {
    const root = app.page.getByTestId('app-root');
    await root.waitFor();
    assert.equal(await root.getAttribute('data-desktop'), 'true');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
