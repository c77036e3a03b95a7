// The confirmation dialogs of the settings and security screens, opened from the end of the
// scrolled screen: each covers the window, sits centred in view, keeps the keys, and a click
// where a button of the screen shows through the backdrop reaches nothing behind it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp, shellCalls } from './harness.mjs';

const SHELL = {
  app_status: { value: { initialized: true, locked: false } },
  load_wallet_key: { value: null },
  export_encrypted_backup: { value: { backupDir: '/tmp/backup-1' } },
};

// `behind`: a control of the screen near the opener, which the backdrop must cover.
const CASES = [
  { screen: 'settings home', opener: /Wipe Device/, dialog: 'Wipe all data?', behind: /Diagnostics/ },
  { screen: 'security', opener: /Wipe Device/, dialog: 'Wipe all data?', behind: /^Export Backup$/ },
  { screen: 'security', opener: /^Restore$/, dialog: 'Restore this backup?', behind: /^Export Backup$/, folder: '/home/ada/.vesk-v2/backups/backup-1' },
  { screen: 'security', opener: /^Revoke$/, dialog: 'End session?', behind: /^Export Backup$/ },
];

const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());

// The settings tab keeps its sub-screen: it opens on whichever of the two was last shown.
async function openScreen(page, name) {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const onSecurity = (await page.getByTestId('security-screen').count()) > 0;
  if (name === 'security' && !onSecurity) await page.getByRole('button', { name: /Security & PIN/ }).click();
  if (name !== 'security' && onSecurity) await page.getByTestId('security-screen').getByRole('button', { name: /back/i }).first().click();
  await (name === 'security' ? page.getByTestId('security-screen') : page.getByRole('button', { name: /Security & PIN/ })).waitFor();
}

for (const viewport of [
  { width: 1180, height: 780 },
  { width: 840, height: 560 },
]) {
  test(`dialogs on a scrolled screen at ${viewport.width} × ${viewport.height} cover the window, centred, and nothing behind takes a click or a key`, async () => {
    const { page, errors, close } = await openApp({ shell: SHELL, viewport, storage: authenticatedStorage() });
    try {
      for (const c of CASES) {
        await openScreen(page, c.screen);
        if (c.folder) await page.getByRole('textbox', { name: 'Backup folder' }).fill(c.folder);
        // To the end of the screen, where the backup and danger controls are.
        await page.getByRole('button', { name: /Wipe Device/ }).evaluate((el) => el.scrollIntoView({ block: 'end' }));
        const opener = page.getByRole('button', { name: c.opener }).first();
        await opener.scrollIntoViewIfNeeded();
        const scrolled = await opener.evaluate((el) => {
          let total = 0;
          for (let p = el.parentElement; p; p = p.parentElement) total += p.scrollTop;
          return total;
        });
        assert.ok(scrolled > 0, `${c.screen}: the screen is scrolled (${scrolled} px)`);
        const targets = [await box(page.getByRole('button', { name: c.behind }).first()), await box(opener)];
        await opener.click();

        const dialog = page.getByRole('dialog', { name: c.dialog });
        await dialog.waitFor();
        const d = await box(dialog);
        const what = `${c.screen} "${c.dialog}": ${JSON.stringify(d)}`;
        assert.ok(d.top >= 0 && d.left >= 0 && d.bottom <= viewport.height && d.right <= viewport.width, `${what} lies inside the window`);
        assert.ok(Math.abs((d.top + d.bottom) / 2 - viewport.height / 2) <= 1, `${what} is centred top to bottom`);
        assert.ok(Math.abs((d.left + d.right) / 2 - viewport.width / 2) <= 1, `${what} is centred side to side`);
        assert.deepEqual(await box(page.locator('.vk-dialog-backdrop')), { x: 0, y: 0, left: 0, top: 0, width: viewport.width, height: viewport.height, right: viewport.width, bottom: viewport.height });
        if (process.env.VESK_SHOTS) await page.screenshot({ path: `${process.env.VESK_SHOTS}/dialog-${c.screen.replace(' ', '-')}-${c.dialog.replace(/\W+/g, '-')}-${viewport.width}.png` });

        // What is under the pointer where the screen's controls show through is the backdrop.
        const outside = targets
          .map((t) => ({ x: t.left + t.width / 2, y: t.top + t.height / 2 }))
          .filter((p) => p.y > 0 && p.y < viewport.height && (p.y < d.top || p.y > d.bottom || p.x < d.left || p.x > d.right));
        assert.ok(outside.length > 0, `${what}: a control of the screen shows beside the dialog`);
        for (const p of outside) {
          const hit = await page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.className ?? null, [p.x, p.y]);
          assert.equal(hit, 'vk-dialog-backdrop', `${what}: the point ${JSON.stringify(p)} is covered`);
        }
        // Tab goes round the dialog's own controls.
        for (let i = 0; i < 4; i += 1) {
          await page.keyboard.press('Tab');
          assert.equal(await dialog.evaluate((el) => el.contains(document.activeElement)), true, `${what}: Tab ${i + 1} stays inside`);
        }
        // A click there closes the dialog and presses nothing behind.
        await page.mouse.click(outside[0].x, outside[0].y);
        await dialog.waitFor({ state: 'detached' });
        assert.equal(await page.locator('[inert]').count(), 0, 'nothing left inert');
      }
      assert.deepEqual((await shellCalls(page)).filter((call) => /backup|wipe|delete_wallet_key/.test(call.cmd)), [], 'no backup, wipe or key command ran');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
