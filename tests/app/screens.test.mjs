// The screens in the desktop window as its web view draws them, at the window's first size and
// at its minimum: a dialog opened at the end of the scrolled security screen covers the whole
// window, centred, with nothing of the screen reachable beside it.
//
//   in the session of scripts/test.sh, after the build (VESK_WINDOW_SHOTS=folder for pictures):
//   VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/screens.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, openWindow, resizeWindow, screenshot } from './windowDriver.mjs';

const SIZES = [
  { width: 1180, height: 780 },
  { width: 840, height: 560 },
];

test('in the window, a dialog on the scrolled security screen covers the window, centred, at both sizes', async () => {
  const home = await makeHome('screens');
  let win;
  try {
    win = await openWindow(home.path, { name: 'window' });
    await win.call('signUp', { name: 'Ada', pin: '2580' });
    for (const size of SIZES) {
      resizeWindow(size.width, size.height);
      await win.call('waitSize', size);
      const at = `${size.width} × ${size.height}`;

      const d = await win.call('dialogOnScrolledSecurity', { opener: 'Wipe Device' });
      await screenshot(`screens-wipe-dialog-${size.width}`, win);
      assert.equal(d.name, 'Wipe all data?');
      assert.ok(d.scrolled > 0, `${at}: the screen is scrolled`);
      const box = d.dialog;
      assert.ok(box.top >= 0 && box.left >= 0 && box.bottom <= size.height && box.right <= size.width, `${at}: the dialog ${JSON.stringify(box)} lies in the window`);
      assert.ok(Math.abs((box.top + box.bottom) / 2 - size.height / 2) <= 1, `${at}: the dialog is centred top to bottom`);
      assert.ok(Math.abs((box.left + box.right) / 2 - size.width / 2) <= 1, `${at}: the dialog is centred side to side`);
      assert.deepEqual([d.backdrop.left, d.backdrop.top, d.backdrop.width, d.backdrop.height], [0, 0, size.width, size.height], `${at}: the backdrop covers the window`);
      assert.equal(d.focusInside, true, `${at}: the focus is in the dialog`);
      assert.equal(d.inert, true, `${at}: the app behind is inert`);
      for (const u of d.under.filter((p) => p.y > 0 && p.y < size.height && (p.y < box.top || p.y > box.bottom))) {
        assert.equal(u.hit, 'vk-dialog-backdrop', `${at}: "${u.name}" beside the dialog is covered`);
      }
      assert.equal(await win.call('closeDialog'), true, `${at}: Escape closes the dialog and leaves nothing inert`);
    }
    await win.call('leave');
    await win.quit();
    win = null;
  } finally {
    await win?.kill();
    await home.remove();
  }
});
