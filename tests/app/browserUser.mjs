// The other person of the whole-app tests: the built front end in Chromium as a plain browser
// (no page API: the front end's own in-page back end), signed up through the screens with a
// generated wallet and pointed at the test relay in Settings.
import { join } from 'node:path';
import { openApp, pressPin } from '../../web/e2e/harness.mjs';
import { WAIT_MS } from './windowDriver.mjs';

/** The name a new wallet chat gets in the list: "Wallet 0x1234...abcd". */
export const walletChatName = (address) => `Wallet ${address.slice(0, 6)}...${address.slice(-4)}`;

/** `media`: a fake camera and microphone, granted, for a user who places calls. */
export async function browserUser(relay, name, { pin = '1357', media = false } = {}) {
  const app = await openApp({ shell: null, allowOrigins: [relay.httpUrl], media });
  const { page } = app;
  page.setDefaultTimeout(WAIT_MS);
  const user = {
    page,
    errors: app.errors,
    address: null,
    async signUp() {
      await page.getByRole('button', { name: 'Get Started' }).click();
      await page.getByPlaceholder('e.g. Nightjar').fill(name);
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByRole('heading', { name: 'Create a PIN' }).waitFor();
      await pressPin(page, pin);
      await page.getByRole('heading', { name: 'Confirm your PIN' }).waitFor();
      await pressPin(page, pin);
      await page.getByRole('button', { name: 'Generate New Wallet' }).click();
      user.address = (await page.getByTestId('wallet-address').textContent()).trim().toLowerCase();
      await page.getByRole('button', { name: 'Reveal Recovery Phrase (save it!)' }).click();
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.locator('.vk-rail').waitFor();
      return user.address;
    },
    openTab: (tab) => page.locator('.vk-rail__btn', { hasText: tab }).click(),
    async saveRelay(url) {
      await user.openTab('Settings');
      await page.getByLabel('Relay server URL').fill(url);
      await page.getByRole('button', { name: 'Save', exact: true }).click();
      await page.locator('.vk-rail__status[data-status="connected"]').waitFor();
    },
    async say(text) {
      const field = page.getByRole('textbox', { name: 'Message' });
      await field.fill(text);
      await field.press('Enter');
    },
    waitText: (text) => page.locator('.vesk-thread .vesk-msg-text', { hasText: text }).first().waitFor(),
    texts: () => page.locator('.vesk-thread .vesk-msg-text').allTextContents(),
    statuses: (text) => page.evaluate((t) => window.__statuses?.[t] ?? [], text),
    // A picture of the page beside the window's (see screenshot in windowDriver.mjs).
    async screenshot(name) {
      if (process.env.VESK_WINDOW_SHOTS) await page.screenshot({ path: join(process.env.VESK_WINDOW_SHOTS, `${name}.png`) });
    },
    close: () => app.close(),
  };
  return user;
}
