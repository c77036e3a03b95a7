// The screens in the desktop window as its web view draws them, at the window's first size and
// at its minimum: a dialog opened at the end of the scrolled security screen covers the whole
// window, centred, with nothing of the screen reachable beside it; and the PIN entry of the
// login and PIN-change screens lays its dots, line, hint and keypad (with its focus ring) one
// below the other, none on another; the drop-downs are the theme's, and the empty thread pane
// beside the chat list offers no way back to it.
//
//   in the session of scripts/test.sh, after the build (VESK_WINDOW_SHOTS=folder for pictures):
//   VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/screens.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, openWindow, resizeWindow, screenshot } from './windowDriver.mjs';

// Each box of the PIN entry lies wholly below the one before it: nothing overlaps.
function assertPinLayout(p, where) {
  const at = `${where} at ${p.view.width} × ${p.view.height}`;
  const stack = [
    ['dots', p.dots],
    ['line', p.line],
    ['hint', p.hint],
    ['focus ring', { ...p.keypad, top: p.ringTop, bottom: p.ringBottom }],
    ['control after the keypad', p.next],
  ].filter(([, b]) => b && b.height > 0);
  for (let i = 1; i < stack.length; i += 1) {
    const [above, a] = stack[i - 1];
    const [below, b] = stack[i];
    assert.ok(a.bottom <= b.top, `${at}: the ${above} (bottom ${a.bottom}) ends above the ${below} (top ${b.top})`);
  }
  assert.equal(p.hintFits, true, `${at}: the hint "${p.hintText}" fits its line`);
  assert.ok(p.keypad.left >= 0 && p.keypad.right <= p.view.width, `${at}: the keypad is within the window's width`);
}

const SIZES = [
  { width: 1180, height: 780 },
  { width: 840, height: 560 },
];

test('in the window at both sizes, a dialog on the scrolled security screen covers the window, centred, and the PIN entries lay out without overlap; the drop-downs and the empty thread pane', async () => {
  const home = await makeHome('screens');
  let win;
  try {
    win = await openWindow(home.path, { name: 'window' });
    await win.call('signUp', { name: 'Ada', pin: '2580' });
    for (const size of SIZES) {
      resizeWindow(win, size.width, size.height);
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

      // The PIN change, empty and with enough digits to end it.
      for (const digits of ['', '2580']) {
        await win.call('openChangePin', { digits });
        await screenshot(`screens-change-pin-${digits.length}-${size.width}`, win);
        const p = await win.call('pinBoxes');
        assertPinLayout(p, `the PIN change with ${digits.length} digits`);
        assert.deepEqual([p.done.label, p.done.disabled], ['Done: submit PIN', digits.length < 4]);
        assert.ok(p.done.describedBy, 'the Done key is described by the hint');
        await win.call('cancelChangePin');
      }
      // The login screen after Lock App, with and without a wrong-PIN line.
      for (const digits of ['', '25']) {
        await win.call('lockApp', { digits });
        await screenshot(`screens-login-${digits.length}-${size.width}`, win);
        const p = await win.call('pinBoxes');
        assertPinLayout(p, `the login with ${digits.length} digits`);
        assert.ok(p.done.box.bottom <= size.height, `the login at ${size.width} × ${size.height}: the keypad's last row is in view`);
        await win.call('unlockWith', { pin: '2580' });
      }
    }

    // At the first size again: the wide layout's empty pane beside the list, and the drop-downs.
    resizeWindow(win, SIZES[0].width, SIZES[0].height);
    await win.call('waitSize', SIZES[0]);
    const pane = await win.call('emptyThreadPane');
    await screenshot('screens-empty-thread-pane', win);
    assert.equal(pane.listBeside, true);
    assert.match(pane.text, /No conversation/);
    assert.deepEqual(pane.buttons, [], 'no Back to chats beside the list');
    for (const where of ['security', 'call-lab']) {
      const selects = await win.call('dropDowns', { screen: where });
      await screenshot(`screens-drop-downs-${where}`, win);
      for (const s of selects) assert.deepEqual([s.appearance, s.background, s.arrow], ['none', 'rgb(8, 11, 13)', true], `${where}: ${s.name} is drawn by the theme`);
    }

    await win.call('leave');
    await win.quit();
    win = null;
  } finally {
    await win?.kill();
    await home.remove();
  }
});
