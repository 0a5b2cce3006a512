// Journeys through the frame and the sign-in screen in Chromium, against the sandbox.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, locationHash, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const LIGHT_BACKGROUND = 'hsl(216 28% 97%)';
const DARK_BACKGROUND = 'hsl(225 30% 7%)';
const SIDEBAR = 'hsl(227 33% 8%)';
const LIGHT_SURFACE = 'hsl(0 0% 100%)';
const DARK_SURFACE = 'hsl(226 26% 11%)';

// Asks the engine how it draws a colour, so that it compares with computed styles.
function drawn(page, color) {
  return page.evaluate((value) => {
    const probe = document.createElement('i');
    probe.style.color = value;
    document.body.append(probe);
    const rgb = getComputedStyle(probe).color;
    probe.remove();
    return rgb;
  }, color);
}

const background = (page, selector) =>
  page.locator(selector).first().evaluate((element) => getComputedStyle(element).backgroundColor);

// Notes at document start how long the history is and whether the splash was ever on screen.
async function watchStart(page) {
  await page.addInitScript(() => {
    window.__start = { historyLength: history.length, sawSplash: false };
    new MutationObserver(() => {
      if (document.querySelector('.splash')) window.__start.sawSplash = true;
    }).observe(document, { childList: true, subtree: true });
  });
}

describe('application frame and sign-in', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('starts without a stored session: splash, then /login in place of the first entry', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await watchStart(page);
      await page.goto(harness.pageUrl);
      await waitForHash(page, '#/login');
      const start = await page.evaluate(() => ({ ...window.__start, now: history.length }));
      assert.equal(start.sawSplash, true);
      assert.equal(start.now, start.historyLength, 'the redirect replaces the entry instead of pushing one');
      assert.equal(await page.getByRole('button', { name: 'Phone', exact: true }).getAttribute('aria-pressed'), 'true');
      assert.equal(await page.locator('.sidebar').count(), 0);
      await screenshot(page, 'signin-request-light');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('signs a citizen in by phone into the frame, switches themes and signs out', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await waitForHash(page, '#/login');
      await page.locator('#signin-identifier').fill(Accounts.citizen.phone);
      await page.getByRole('button', { name: 'Send code' }).click();
      await page.getByText(/^Sandbox code: \d+$/).waitFor();
      assert.equal(await page.locator('#signin-identifier').isDisabled(), true);
      await screenshot(page, 'signin-verify-light');
      await page.getByRole('button', { name: 'Back' }).click();
      await signIn(page, Accounts.citizen);

      assert.equal(await locationHash(page), '#/');
      assert.equal(await page.locator('.user-name').textContent(), Accounts.citizen.name);
      assert.equal(await page.locator('.user-roles').innerText(), 'CITIZEN');
      const entries = await page.locator('.nav-entry').allTextContents();
      assert.deepEqual(entries, ['Dashboard', 'Report', 'Incidents', 'Dispatch', 'Alerts', 'Disasters', 'Map', 'Responder', 'Notifications', 'Settings']);
      assert.equal(await background(page, '.app-content'), await drawn(page, LIGHT_BACKGROUND));
      assert.equal(await background(page, '.sidebar'), await drawn(page, SIDEBAR));
      await screenshot(page, 'frame-light');

      const toDark = page.getByRole('button', { name: 'Switch to dark theme' });
      assert.equal(await toDark.getAttribute('data-theme-glyph'), 'moon');
      await toDark.click();
      const toLight = page.getByRole('button', { name: 'Switch to light theme' });
      assert.equal(await toLight.getAttribute('data-theme-glyph'), 'sun');
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
      assert.equal(await page.evaluate(() => localStorage.getItem('velmora.theme')), 'dark');
      assert.equal(await background(page, 'body'), await drawn(page, DARK_BACKGROUND));
      assert.equal(await background(page, '.app-content'), await drawn(page, DARK_BACKGROUND));
      assert.equal(await background(page, '.sidebar'), await drawn(page, SIDEBAR), 'the sidebar keeps its colours');
      await screenshot(page, 'frame-dark');

      // Plain anchors move inside the page; matching ignores case and a trailing slash.
      await page.locator('.nav-entry', { hasText: 'Report' }).click();
      await waitForHash(page, '#/report');
      await page.evaluate(() => (window.location.hash = '#/INCIDENTS/'));
      await page.locator('.app-frame').waitFor();

      await page.getByRole('button', { name: 'Sign out' }).click();
      await waitForHash(page, '#/login');
      assert.equal(await page.getByRole('button', { name: 'Phone', exact: true }).getAttribute('aria-pressed'), 'true');
      assert.equal(await page.getByRole('button', { name: 'Send code' }).isDisabled(), true);
      assert.equal(await page.locator('#signin-code').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('velmora.tokens')), null);
      assert.equal(await background(page, '.signin'), await drawn(page, SIDEBAR), 'the backdrop keeps its colour');
      assert.equal(await background(page, '.signin-card'), await drawn(page, DARK_SURFACE));
      await screenshot(page, 'signin-request-dark');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('signs a citizen in by e-mail and keeps the session and theme across a reload', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen, { by: 'email' });
      assert.equal(await locationHash(page), '#/');
      assert.equal(await page.locator('.user-name').textContent(), Accounts.citizen.name);
      await page.reload();
      await page.locator('.app-frame').waitFor();
      assert.equal(await page.locator('.user-name').textContent(), Accounts.citizen.name);
      assert.equal(await page.evaluate(() => localStorage.getItem('velmora.theme')), 'light');
      assert.equal(await background(page, '.card, .app-content'), await drawn(page, LIGHT_BACKGROUND));
      assert.notEqual(await drawn(page, LIGHT_SURFACE), await drawn(page, DARK_SURFACE));
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it("shows the server's refusal of a wrong code and stays in the verify step", async () => {
    const { page, close } = await harness.openBrowser();
    try {
      await page.goto(`${harness.pageUrl}#/login`);
      await page.locator('#signin-identifier').fill(Accounts.citizen.phone);
      await page.getByRole('button', { name: 'Send code' }).click();
      const devCode = (await page.getByText(/^Sandbox code: /).textContent()).replace('Sandbox code: ', '');
      const wrong = devCode === '000000' ? '111111' : '000000';
      await page.locator('#signin-code').fill(wrong);
      await page.getByRole('button', { name: 'Verify & sign in' }).click();
      const message = await page.getByRole('alert').textContent();
      assert.match(message, /\S/);
      assert.equal(await page.locator('#signin-code').inputValue(), wrong);
      assert.equal(await locationHash(page), '#/login');
      await screenshot(page, 'signin-wrong-code');
    } finally {
      await close();
    }
  });

  it('shows a user with roles in the user box', async () => {
    const { page, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      assert.equal(await page.locator('.user-name').textContent(), Accounts.dispatcher.name);
      assert.equal(await page.locator('.user-roles').innerText(), 'DISPATCHER');
      // Badges drawn by a real screen inside the frame, for a look at tones and spacing.
      await page.locator('.nav-entry', { hasText: 'Incidents' }).click();
      await page.locator('.app-content .badge').first().waitFor();
      await page.mouse.move(900, 10); // no hover on the entry: the current location is not marked
      await screenshot(page, 'frame-incidents-badges');
    } finally {
      await close();
    }
  });

  it('shows nothing but the background for an unknown location, signed in or not', async () => {
    const { page, close } = await harness.openBrowser();
    try {
      await page.goto(`${harness.pageUrl}#/nowhere`);
      await page.waitForTimeout(300);
      assert.equal(await locationHash(page), '#/nowhere');
      assert.equal(await page.locator('#root').innerHTML(), '');
      assert.equal(await background(page, 'body'), await drawn(page, LIGHT_BACKGROUND));
      await screenshot(page, 'nowhere');

      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.evaluate(() => (window.location.hash = '#/incidents/7/extra'));
      await page.waitForFunction(() => document.getElementById('root').innerHTML === '');
    } finally {
      await close();
    }
  });
});
