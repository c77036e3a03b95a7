// The PIN entry of the login and PIN-change screens at the window's first size and at its
// minimum: the dots, the error line, the hint and the keypad with the reach of its focus ring
// lie one below the other, none on another, and the done key says what it does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';

const SHELL = { app_status: { value: { initialized: true, locked: false } }, load_wallet_key: { value: null }, verify_pin: { value: true } };

// The boxes of the entry around the keypad of `root`, top to bottom.
function entryBoxes(root) {
  const keypad = document.querySelector(`${root} .vk-keypad`);
  const entry = keypad.parentElement;
  const style = getComputedStyle(keypad);
  // The ring the keyboard focus draws, whether it shows now or not.
  keypad.focus();
  const ring = keypad.matches(':focus-visible') ? parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth) : null;
  const box = (el) => (el && el.getBoundingClientRect().height > 0 ? el.getBoundingClientRect().toJSON() : null);
  const pad = keypad.getBoundingClientRect();
  const hint = entry.querySelector('.vk-pin-hint');
  const done = keypad.querySelector('.vk-keypad__key--done');
  return {
    stack: [
      ['dots', box(entry.querySelector('[data-testid="pin-dots"]'))],
      ['line', box(entry.querySelector('[role="alert"]'))],
      ['hint', box(hint)],
      ['focus ring', ring === null ? null : { top: pad.top - ring, bottom: pad.bottom + ring }],
      ['control after the keypad', box(keypad.nextElementSibling)],
    ].filter(([, b]) => b),
    ring,
    hintFits: hint.scrollHeight <= hint.clientHeight + 1,
    done: { label: done.getAttribute('aria-label'), disabled: done.disabled, bottom: done.getBoundingClientRect().bottom, hint: document.getElementById(done.getAttribute('aria-describedby'))?.textContent },
  };
}

function assertStacked(found, at) {
  assert.ok(found.ring > 0, `${at}: the keypad shows a focus ring`);
  for (let i = 1; i < found.stack.length; i += 1) {
    const [above, a] = found.stack[i - 1];
    const [below, b] = found.stack[i];
    assert.ok(a.bottom <= b.top, `${at}: the ${above} (bottom ${a.bottom}) ends above the ${below} (top ${b.top})`);
  }
  assert.equal(found.hintFits, true, `${at}: the hint fits its line`);
}

// Typed, so that the keypad's ring is the keyboard's, as a person typing sees it (a key
// pressed first makes the keyboard the last input when no digit is typed).
async function press(page, digits) {
  await page.keyboard.press('Shift');
  for (const digit of digits) await page.keyboard.press(digit);
}

for (const viewport of [
  { width: 1180, height: 780 },
  { width: 840, height: 560 },
]) {
  test(`the PIN entry at ${viewport.width} × ${viewport.height}: nothing overlaps, and the done key says what it does and when it can be pressed`, async () => {
    const { page, errors, close } = await openApp({ shell: SHELL, viewport, storage: authenticatedStorage(), unlock: false });
    try {
      const login = '[data-testid="login-screen"]';
      await page.locator(login).waitFor();
      for (const [digits, hint] of [
        ['', '4 to 8 digits'],
        ['1234', 'Press Enter or ✓ when done'],
      ]) {
        await press(page, digits);
        const found = await page.evaluate(entryBoxes, login);
        const at = `the login with ${digits.length} digits at ${viewport.width} × ${viewport.height}`;
        assertStacked(found, at);
        assert.deepEqual(found.done, { label: 'Done: submit PIN', disabled: digits === '', bottom: found.done.bottom, hint }, at);
        assert.ok(found.done.bottom <= viewport.height, `${at}: the keypad's last row is in view`);
        if (process.env.VESK_SHOTS) await page.screenshot({ path: `${process.env.VESK_SHOTS}/pin-login-${digits.length}-${viewport.width}.png` });
      }
      await page.locator(login).getByRole('button', { name: 'Done: submit PIN', exact: true }).click();
      await page.locator(login).waitFor({ state: 'detached' });

      await page.getByRole('button', { name: 'Settings', exact: true }).click();
      await page.getByRole('button', { name: /Security & PIN/ }).click();
      await page.getByRole('button', { name: /Change PIN/ }).click();
      const change = '[data-testid="change-pin"]';
      await page.locator(change).evaluate((el) => el.scrollIntoView({ block: 'center' }));
      for (const digits of ['', '2580']) {
        await press(page, digits);
        const found = await page.evaluate(entryBoxes, change);
        const at = `the PIN change with ${digits.length} digits at ${viewport.width} × ${viewport.height}`;
        assertStacked(found, at);
        assert.equal(found.done.disabled, digits === '', at);
        if (process.env.VESK_SHOTS) await page.screenshot({ path: `${process.env.VESK_SHOTS}/pin-change-${digits.length}-${viewport.width}.png` });
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
