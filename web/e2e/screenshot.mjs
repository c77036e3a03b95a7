// Saves screenshots of the built front end for a person to look at:
//   node e2e/screenshot.mjs [out-dir]   (after npm run build)
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { authenticatedStorage, openApp } from './harness.mjs';

const outDir = process.argv[2] ?? 'test-results/screens';
await mkdir(outDir, { recursive: true });

const shots = [
  { name: 'chats-wide', viewport: { width: 1180, height: 780 } },
  { name: 'hub-wide', viewport: { width: 1180, height: 780 }, click: 'Hub' },
  { name: 'chats-narrow', viewport: { width: 840, height: 700 } },
  { name: 'palette', viewport: { width: 1180, height: 780 }, keys: 'Control+k' },
  { name: 'welcome', viewport: { width: 1180, height: 780 }, publicShell: true },
];

for (const shot of shots) {
  const app = await openApp({ viewport: shot.viewport, storage: shot.publicShell ? undefined : authenticatedStorage() });
  try {
    await app.page.locator('.vk-shell').waitFor();
    await app.page.waitForLoadState('networkidle');
    if (shot.click) await app.page.getByRole('button', { name: shot.click, exact: true }).click();
    if (shot.keys) await app.page.keyboard.press(shot.keys);
    await app.page.waitForTimeout(400);
    await app.page.screenshot({ path: join(outDir, `${shot.name}.png`) });
    console.log(join(outDir, `${shot.name}.png`));
  } finally {
    await app.close();
  }
}
