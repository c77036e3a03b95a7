// Runs in the desktop window's page through vesk-app-probe (as the body of an async function)
// and does what the Node test asks, one order at a time, the way a person would: clicks and
// typing in the screens. Orders come from the test's control server on the loopback
// (windowDriver.mjs puts its address in CONTROL); the script resolves, and the window closes,
// on the order "quit".
const CONTROL = __CONTROL__;
const WAIT_MS = __WAIT_MS__;

// `offMachine` (what the page was kept from reaching) is pageOffMachine.js's, run before this.

// What the window's content policy refused while the script ran.
const refused = [];
document.addEventListener('securitypolicyviolation', (e) => refused.push(`${e.violatedDirective} ${e.blockedURI}`));

// Every value the delivery icon of an own message takes, in order, per message text: kept by
// the browser tests' recorder, which windowDriver.mjs runs before this script.
const statusHistory = window.__statuses;
// What the page showed before the PIN was entered, for the check that a restart shows nothing.
const beforePin = { texts: new Set([document.body.innerText]), open: true };
new MutationObserver(() => {
  if (beforePin.open && beforePin.texts.size < 500) beforePin.texts.add(document.body.innerText + '\n' + document.body.textContent);
}).observe(document.body, { subtree: true, childList: true, characterData: true });

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
// Waits for `find` to give a truthy value; names what never came.
const until = async (what, find, ms = WAIT_MS) => {
  const end = performance.now() + ms;
  for (;;) {
    const value = find();
    if (value) return value;
    if (performance.now() > end) throw new Error(`${what}: not seen within ${Math.round(ms / 1000)} s`);
    await pause(50);
  }
};
const $ = (selector, root = document) => root.querySelector(selector);
const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];
const label = (el) => (el.getAttribute('aria-label') ?? el.textContent).trim();
const button = (name, root = document) =>
  until(`the button "${name}"`, () => $$('button', root).find((b) => label(b) === name && !b.disabled));
const typeInto = (field, value) => {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  field.focus();
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, value);
  field.dispatchEvent(new Event('input', { bubbles: true }));
};
const enterPin = async (pin) => {
  const keypad = await until('the PIN keypad', () => $('[role="group"][aria-label="PIN keypad"]'));
  for (const digit of pin) (await button(digit, keypad)).click();
  (await button('Done: submit PIN', keypad)).click();
};
const relayStatus = () => $('.vk-rail__status')?.getAttribute('data-status') ?? null;
const relayFailure = () => $('[data-testid="relay-failure"]')?.textContent ?? null;
const openTab = async (name) => {
  const tab = await until(`the rail's ${name} tab`, () => $$('.vk-rail__btn').find((b) => b.querySelector('.vk-rail__label')?.textContent === name));
  tab.click();
  await frame();
};
const threadRows = () =>
  $$('.vesk-thread [data-message-id]')
    .filter((row) => row.querySelector('.vesk-msg-text'))
    .map((row) => ({
      id: row.dataset.messageId,
      text: row.querySelector('.vesk-msg-text').textContent,
      status: row.querySelector('.vesk-delivery-icon')?.getAttribute('data-status') ?? null,
    }));
const rowOf = (text) => $$('.vesk-thread [data-message-id]').find((row) => row.querySelector('.vesk-msg-text')?.textContent === text);
// The page's stored chats (IndexedDB records), as one text.
const storedChats = () =>
  new Promise((resolve) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('records');
    req.onerror = () => resolve('');
    req.onsuccess = () => {
      const db = req.result;
      const all = db.transaction('records', 'readonly').objectStore('records').getAll(IDBKeyRange.bound(['vesk-chats'], ['vesk-chats', []]));
      all.onsuccess = () => {
        db.close();
        resolve(JSON.stringify(all.result));
      };
      all.onerror = () => resolve('');
    };
  });

const actions = {
  // Which screen is up, and what the page tried to reach off this machine.
  look: () => ({
    welcome: !!$('[data-testid="welcome-screen"]'),
    login: !!$('[data-testid="login-screen"]'),
    main: !!$('.vk-rail'),
    relay: relayStatus(),
    failure: relayFailure(),
    offMachine,
    refused,
  }),

  // Registration as a new user: name, PIN twice, a generated wallet; answers its address.
  async signUp({ name, pin }) {
    (await button('Get Started')).click();
    typeInto(await until('the name field', () => $('input[placeholder="e.g. Nightjar"]')), name);
    (await button('Continue')).click();
    await until('the PIN step', () => $('[data-step="pin"] .vk-keypad'));
    await enterPin(pin);
    await until('the PIN confirmation step', () => $('[data-step="confirm"] .vk-keypad'));
    await enterPin(pin);
    (await button('Generate New Wallet')).click();
    const address = (await until('the new wallet address', () => $('[data-testid="wallet-address"]')?.textContent.trim())).toLowerCase();
    (await button('Reveal Recovery Phrase (save it!)')).click();
    await until('the recovery phrase', () => $$('[data-testid="recovery-phrase"] li').length === 12);
    (await button('Continue')).click();
    await until('the main layout after sign-up', () => $('.vk-rail'));
    beforePin.open = false;
    return address;
  },

  // Settings' relay section: type the URL, Save; answers what the section said.
  async saveRelay({ url }) {
    await openTab('Settings');
    const field = await until('the relay server field', () => $('input[aria-label="Relay server URL"]'));
    field.scrollIntoView({ block: 'center' });
    typeInto(field, url);
    (await button('Save')).click();
    const said = await until('the answer of Save', () => field.closest('.vk-box').querySelector('[role="status"]')?.textContent);
    return said;
  },

  async relaySection() {
    await openTab('Settings');
    const field = await until('the relay server field', () => $('input[aria-label="Relay server URL"]'));
    field.scrollIntoView({ block: 'center' });
    await frame();
    const box = field.closest('.vk-box');
    return { field: field.value, status: box.querySelector('.vk-muted')?.textContent ?? null, failure: relayFailure() };
  },

  // Waits for the rail's relay status to be `status` (or, with `not`, to be anything else).
  async waitRelay({ status, not, ms }) {
    const wanted = status ? `relay status "${status}"` : `relay status other than "${not}"`;
    try {
      await until(wanted, () => (status ? relayStatus() === status : relayStatus() !== not), ms);
    } catch (e) {
      throw new Error(`${e.message} (it is "${relayStatus()}"; failure: ${relayFailure() ?? 'none shown'}; refused off this machine: ${offMachine.length})`);
    }
    return relayStatus();
  },

  // New Chat with a wallet address: Link Chat opens the thread; answers the chat id.
  async openWalletChat({ address, intro }) {
    await openTab('Chats');
    (await until('the New Chat button', () => $$('button').find((b) => /^\+? ?New Chat$/.test(label(b))))).click();
    typeInto(await until('the contact field', () => $('input[aria-label="Wallet address or name"]')), address);
    if (intro) typeInto(await until('the intro field', () => $('textarea[aria-label="Intro message"]')), intro);
    (await button('Link Chat')).click();
    await until('the composer of the new chat', () => $('textarea[aria-label="Message"]'));
    return $('.vesk-thread').getAttribute('data-chat-id');
  },

  // The chat list's cards: id and what a screen reader says (name, unread count).
  async chatCards() {
    await openTab('Chats');
    await until('the chat list', () => $('.vesk-chat-list'));
    return $$('[role="button"][data-chat-id]').map((c) => ({ chatId: c.dataset.chatId, label: c.getAttribute('aria-label') }));
  },

  async waitCard({ chatId }) {
    await openTab('Chats');
    return until(`the card of chat ${chatId}`, () => $(`[role="button"][data-chat-id="${chatId}"]`)?.getAttribute('aria-label'));
  },

  async openChat({ chatId }) {
    await openTab('Chats');
    const card = await until(`the card of chat ${chatId}`, () => $(`[role="button"][data-chat-id="${chatId}"]`));
    (card.firstElementChild ?? card).click();
    await until(`the thread of chat ${chatId}`, () => $(`.vesk-thread[data-chat-id="${chatId}"]`) && $('textarea[aria-label="Message"]'));
    return chatId;
  },

  // Types a message and presses Enter; answers once its row is drawn.
  async say({ text }) {
    const field = await until('the composer', () => $('textarea[aria-label="Message"]'));
    typeInto(field, text);
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true }));
    await until(`the row of "${text}"`, () => rowOf(text));
    return threadRows().find((r) => r.text === text);
  },

  // New Chat's Local tab: a chat kept on this device only; answers its id once its thread is open.
  async openLocalChat({ name }) {
    await openTab('Chats');
    (await until('the New Chat button', () => $$('button').find((b) => /^\+? ?New Chat$/.test(label(b))))).click();
    (await button('Local')).click();
    typeInto(await until('the chat name field', () => $('input[aria-label="Chat name"]')), name);
    (await button('Create')).click();
    await until('the composer of the new chat', () => $('textarea[aria-label="Message"]'));
    return $('.vesk-thread').getAttribute('data-chat-id');
  },

  // Says "`prefix` 1" to "`prefix` `count`", each once the one before is drawn.
  async sayMany({ prefix, count }) {
    const field = await until('the composer', () => $('textarea[aria-label="Message"]'));
    for (let i = 1; i <= count; i += 1) {
      const text = `${prefix} ${i}`;
      typeInto(field, text);
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true }));
      await until(`the row of "${text}"`, () => rowOf(text));
    }
    return threadRows().at(-1).text;
  },

  // Scrolls the open thread up, a screen at a time as a reader does, to its very first message;
  // answers the rows drawn there and how many steps it took.
  async scrollToFirst() {
    const el = await until('the thread', () => $('.vesk-thread__messages'));
    let steps = 0;
    for (let still = 0; still < 5; steps += 1) {
      el.scrollTop = Math.max(0, el.scrollTop - el.clientHeight);
      await frame();
      still = el.scrollTop === 0 ? still + 1 : 0;
    }
    return { steps, rows: threadRows().map((r) => r.text) };
  },

  // From the open thread: its info, then Search; answers the count line and the snippets.
  async searchFromThread({ query }) {
    (await button('Info')).click();
    (await button('Search')).click();
    typeInto(await until('the search field', () => $('input[placeholder="Search your messages..."]')), query);
    const count = await until('the count of results', () => $('.vesk-search__count')?.textContent);
    return { count, snippets: $$('.vesk-search__snippet').map((s) => s.textContent) };
  },

  waitMessage: ({ text }) => until(`the message "${text}" in the thread`, () => rowOf(text) && threadRows().find((r) => r.text === text)),

  // Waits for an own message's delivery icon to show `status`; answers every status it showed.
  async waitStatus({ text, status }) {
    try {
      await until(`"${text}" shown as ${status}`, () => rowOf(text)?.querySelector('.vesk-delivery-icon')?.getAttribute('data-status') === status);
    } catch (e) {
      throw new Error(`${e.message} (its icon went ${JSON.stringify(statusHistory[text] ?? [])}; relay ${relayStatus()})`);
    }
    return statusHistory[text];
  },

  // Answers once the page has the size the window was given.
  waitSize: ({ width, height }) =>
    until(`a page of ${width} × ${height}`, () => window.innerWidth === width && window.innerHeight === height && { width, height }),

  // The security screen scrolled to its end, then `opener` (a button there) opens a dialog:
  // the dialog's and the backdrop's boxes, and what lies under the points of the screen's
  // controls that show beside it. The dialog stays open for a picture; closeDialog ends it.
  async dialogOnScrolledSecurity({ opener }) {
    await openTab('Settings');
    if (!$('[data-testid="security-screen"]')) (await until('the Security & PIN row', () => $$('button').find((b) => b.textContent.startsWith('Security & PIN')))).click();
    await until('the security screen', () => $('[data-testid="security-screen"]'));
    const end = await until('the Wipe Device row', () => $$('button').find((b) => b.textContent.startsWith('Wipe Device')));
    end.scrollIntoView({ block: 'end' });
    await frame();
    let scrolled = 0;
    for (let p = end.parentElement; p; p = p.parentElement) scrolled += p.scrollTop;
    const controls = ['Export Backup', 'Restore'].map((name) => $$('button').find((b) => label(b) === name));
    const points = controls.map((b) => {
      const r = b.getBoundingClientRect();
      return { name: label(b), x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    (await until(`the button "${opener}"`, () => $$('button').find((b) => !b.disabled && label(b).startsWith(opener)))).click();
    const dialog = await until('the dialog', () => $('[role="dialog"]'));
    await frame();
    const boxOf = (el) => JSON.parse(JSON.stringify(el.getBoundingClientRect()));
    return {
      view: { width: window.innerWidth, height: window.innerHeight },
      scrolled,
      dialog: boxOf(dialog),
      backdrop: boxOf(dialog.parentElement),
      name: dialog.getAttribute('aria-label'),
      focusInside: dialog.contains(document.activeElement),
      under: points.map((p) => ({ ...p, hit: document.elementFromPoint(p.x, p.y)?.className ?? null })),
      inert: !!$('#root')?.closest('[inert]'),
    };
  },

  // Escape, as a person presses it; answers whether the dialog went and left nothing inert.
  async closeDialog() {
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await until('the dialog closed', () => !$('[role="dialog"]'));
    return !$('[inert]');
  },

  // The boxes of the PIN entry on screen (dots, the error or lock-out line, the hint, the keypad
  // with the reach of its focus ring, the Done key) and whether the hint's text fits its box.
  pinBoxes() {
    const keypad = $('.vk-keypad');
    const entry = keypad.parentElement;
    const boxOf = (el) => (el ? JSON.parse(JSON.stringify(el.getBoundingClientRect())) : null);
    // The ring as the style sheet draws it on keyboard focus, whether or not it shows now.
    let ring = 0;
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (rule.selectorText === '.vk-keypad:focus-visible') ring = parseFloat(rule.style.outlineOffset || '0') + parseFloat(rule.style.outlineWidth || rule.style.outline || '0');
      }
    }
    const pad = boxOf(keypad);
    const hint = $('.vk-pin-hint', entry);
    const done = $('.vk-keypad__key--done', keypad);
    return {
      view: { width: window.innerWidth, height: window.innerHeight },
      dots: boxOf($('[data-testid="pin-dots"]', entry)),
      line: boxOf($('[role="alert"]', entry)),
      hint: boxOf(hint),
      hintText: hint.textContent,
      hintFits: hint.scrollHeight <= hint.clientHeight + 1,
      keypad: pad,
      ringTop: pad.top - ring,
      ringBottom: pad.bottom + ring,
      ring,
      // What follows the keypad (the PIN change's Cancel, the login's extra buttons).
      next: boxOf(keypad.nextElementSibling),
      done: { box: boxOf(done), label: done.getAttribute('aria-label'), disabled: done.disabled, opacity: getComputedStyle(done).opacity, describedBy: done.getAttribute('aria-describedby') },
    };
  },

  // Security → Change PIN, on the step of the current PIN, with `digits` typed on the keypad.
  async openChangePin({ digits = '' }) {
    await openTab('Settings');
    if (!$('[data-testid="security-screen"]')) (await until('the Security & PIN row', () => $$('button').find((b) => b.textContent.startsWith('Security & PIN')))).click();
    (await until('the Change PIN row', () => $$('button').find((b) => b.textContent.startsWith('Change PIN')))).click();
    const keypad = await until('the PIN keypad', () => $('[data-testid="change-pin"] .vk-keypad'));
    keypad.scrollIntoView({ block: 'center' });
    for (const digit of digits) (await button(digit, keypad)).click();
    await frame();
    return true;
  },

  async cancelChangePin() {
    (await button('Cancel', await until('the PIN change', () => $('[data-testid="change-pin"]')))).click();
    return true;
  },

  // Lock App from the command palette: the login screen, with `digits` typed on its keypad.
  async lockApp({ digits = '' }) {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true }));
    const palette = await until('the command palette', () => $('[role="dialog"][aria-label="Command palette"]'));
    (await until('the Lock App item', () => $$('[role="option"]', palette).find((o) => o.textContent.includes('Lock App')))).click();
    const keypad = await until('the login keypad', () => $('[data-testid="login-screen"] .vk-keypad'));
    for (const digit of digits) (await button(digit, keypad)).click();
    await frame();
    return true;
  },

  async unlockWith({ pin }) {
    const keypad = await until('the login keypad', () => $('[data-testid="login-screen"] .vk-keypad'));
    const entered = Number($('[data-testid="pin-dots"]').dataset.filled);
    for (let i = 0; i < entered; i += 1) (await button('Delete last digit', keypad)).click();
    await enterPin(pin);
    await until('the main layout after the PIN', () => $('.vk-rail'));
    return true;
  },

  // The wide layout's chat tab with no chat open: the pane's texts and buttons, and whether the
  // list is beside it.
  async emptyThreadPane() {
    await openTab('Chats');
    const stage = await until('the thread pane', () => $('.vesk-desktop-chat-stage .vesk-chat-empty-state'));
    return { listBeside: !!$('.vesk-desktop-chat-sidebar .vesk-chat-list'), text: stage.textContent, buttons: $$('button', stage).map(label) };
  },

  // How the drop-downs of a screen are drawn: the security screen's auto-lock, or the call lab's.
  async dropDowns({ screen }) {
    if (screen === 'security') {
      await openTab('Settings');
      if (!$('[data-testid="security-screen"]')) (await until('the Security & PIN row', () => $$('button').find((b) => b.textContent.startsWith('Security & PIN')))).click();
    } else {
      await openTab('Hub');
      (await until('the Call Lab link', () => $$('button').find((b) => b.textContent.includes('Call Lab')))).click();
    }
    const selects = await until('the drop-downs', () => $$('select').length > 0 && $$('select'));
    selects[0].scrollIntoView({ block: 'center' });
    await frame();
    return selects.map((el) => {
      const s = getComputedStyle(el);
      return { name: el.getAttribute('aria-label') ?? el.id, appearance: s.webkitAppearance ?? s.appearance, background: s.backgroundColor, arrow: s.backgroundImage.includes('gradient') };
    });
  },

  async openTab({ name }) {
    await openTab(name);
    return true;
  },

  // Every text the page holds for a person or a screen reader: what is drawn, each text in the
  // tree (hidden or not) on a line of its own, and the names, titles and hints of its elements.
  pageTexts() {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode.data);
    return [
      document.body.innerText,
      ...nodes,
      ...$$('[aria-label], [title], [placeholder], [alt]').flatMap((el) => ['aria-label', 'title', 'placeholder', 'alt'].map((a) => el.getAttribute(a) ?? '')),
    ].join('\n');
  },

  // The welcome screen's feature lines, once the screen has faded all of its parts in.
  async welcomeLines() {
    const screen = await until('the welcome screen', () => $('[data-testid="welcome-screen"]'));
    await until('the welcome screen drawn in full', () => $$('.vk-appear', screen).every((el) => el.getAnimations().every((a) => a.playState === 'finished')));
    return $$('.vk-feature', screen).map((li) => li.textContent.trim());
  },

  // From the open thread: its info; answers the privacy lines (whether each protects) and the
  // tags, and leaves the info open.
  async chatInfo() {
    (await button('Info')).click();
    const lines = await until('the privacy lines', () => $$('.vesk-info__protection li').length > 0 && $$('.vesk-info__protection li'));
    return {
      lines: lines.map((li) => ({ protects: li.dataset.protects === 'true', text: li.textContent.trim() })),
      tags: $$('.vesk-info__tags .vesk-tag').map((t) => t.textContent),
    };
  },

  // From the chat info: Pay, which opens the wallet screen for the chat's peer.
  async payFromInfo() {
    (await button('Pay')).click();
    await until('the wallet screen', () => $('[data-testid="wallet-screen"]'));
    await frame();
    return true;
  },

  thread: () => threadRows(),
  async paint() {
    for (let i = 0; i < 3; i += 1) await frame();
    return true;
  },
  history: ({ text }) => statusHistory[text] ?? [],

  toasts: () => $$('[data-toast-type]').map((t) => t.textContent),
  // Answers once a toast with this text shows (a toast stays a few seconds: ask before it comes).
  waitToast: ({ text }) => until(`the toast "${text}"`, () => $$('[data-toast-type]').some((t) => t.textContent.includes(text))),
  // The thread's call panel: its state, or null while no call is shown.
  callPanel: () => $('.vesk-call-panel')?.getAttribute('data-call-state') ?? null,

  // Right-click on an own message, then Delete.
  async deleteMessage({ text }) {
    const row = await until(`the row of "${text}"`, () => rowOf(text));
    const box = row.getBoundingClientRect();
    row.querySelector('.vesk-msg-text').dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: box.left + 20, clientY: box.top + 10 }),
    );
    (await until('the menu item Delete', () => $$('[role="menuitem"]').find((m) => m.textContent.includes('Delete')))).click();
    await until(`"${text}" gone from the thread`, () => !rowOf(text));
    return threadRows().map((r) => r.text);
  },

  // Waits until the page's stored chats hold `text` (the store writes after the screen shows it).
  async waitStored({ text }) {
    const needle = JSON.stringify(text).slice(1, -1);
    const end = performance.now() + WAIT_MS;
    while (!(await storedChats()).includes(needle)) {
      if (performance.now() > end) throw new Error(`"${text}" not stored within ${Math.round(WAIT_MS / 1000)} s`);
      await pause(100);
    }
    return true;
  },

  // After a restart: the login screen, what the page showed before the PIN, then the PIN.
  async unlock({ pin, secrets }) {
    await until('the login screen', () => $('[data-testid="login-screen"]'));
    await frame();
    const shown = [...beforePin.texts, document.body.innerText, document.body.textContent].join('\n');
    const out = {
      mainBeforePin: !!$('.vk-rail'),
      threadBeforePin: !!$('.vesk-thread') || !!$('.vesk-chat-card'),
      secretsBeforePin: secrets.filter((s) => shown.includes(s)),
      backEndBeforePin: await window.__VESK_SHELL__.invoke('list_chats', {}).then(() => 'open', (e) => String(e)),
    };
    beforePin.open = false;
    await enterPin(pin);
    await until('the main layout after the PIN', () => $('.vk-rail'));
    return out;
  },

  // The window closes as it does for a person: the page is told first, then the window goes.
  leave() {
    window.dispatchEvent(new Event('pagehide'));
    return true;
  },
};

// The next order; a request or answer that failed on its way is asked again ("retry").
const nextOrder = async () => {
  try {
    const order = await (await pageFetch(`${CONTROL}/next`)).json();
    return order && typeof order.action === 'string' ? order : { action: 'retry' };
  } catch {
    return { action: 'retry' };
  }
};
const reply = async (answer) => {
  for (let i = 0; i < 5; i += 1) {
    try {
      if ((await pageFetch(`${CONTROL}/done`, { method: 'POST', body: JSON.stringify(answer) })).ok) return;
    } catch {
      /* asked again below */
    }
    await pause(200);
  }
};

// A test that went away (its control server no longer answers) closes the window.
let unanswered = 0;
for (;;) {
  const order = await nextOrder();
  if (order.action === 'quit') return { offMachine, refused };
  if (order.action === 'retry') {
    unanswered += 1;
    if (unanswered > 50) return { abandoned: true, offMachine, refused };
    await pause(200);
    continue;
  }
  unanswered = 0;
  if (order.action === 'idle') continue;
  let answer;
  try {
    const act = actions[order.action];
    if (!act) throw new Error(`no action "${order.action}" in the window`);
    answer = { id: order.id, value: (await act(order.args ?? {})) ?? null };
    JSON.stringify(answer);
  } catch (e) {
    answer = { id: order.id, error: String(e?.message ?? e) };
  }
  await reply(answer);
}
