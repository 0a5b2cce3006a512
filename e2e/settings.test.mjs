// The account page in Chromium against the sandbox: the profile, revoking sessions (another one and
// the one in use), and signing out.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const sessionRows = (page) => page.locator('.account-card', { hasText: 'Sessions' }).locator('.account-row');
const deviceRows = (page) => page.locator('.account-card', { hasText: 'Devices' }).locator('.account-row');

async function openSettings(page) {
  await page.locator('.nav-entry', { hasText: 'Settings' }).click();
  await waitForHash(page, '#/settings');
  await sessionRows(page).first().waitFor();
}

const storedPair = (page) => page.evaluate(() => localStorage.getItem('velmora.tokens'));

// What the API answers for the profile with a given access token.
async function profileStatus(apiUrl, accessToken) {
  const reply = await fetch(new URL('/api/v1/users/me', apiUrl), {
    headers: { authorization: `Bearer ${accessToken}` },
    signal: AbortSignal.timeout(5_000),
  });
  await reply.arrayBuffer();
  return reply.status;
}

describe('account page', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('shows the profile, sessions and devices, and revokes another session', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await openSettings(page);
      assert.equal(await page.locator('.page-title').textContent(), 'Account & security');
      // Trimmed: WebKit's innerText ends a block's text with a line break where Chromium's does not.
      const profile = (await page.locator('.profile-card dd').allInnerTexts()).map((text) => text.trim());
      assert.deepEqual(profile, [Accounts.dispatcher.name, Accounts.dispatcher.phone, Accounts.dispatcher.email, 'dispatcher']);
      assert.equal(await page.locator('.profile-card .badge-muted').count(), 1);

      // The three seeded sessions and the one just opened by this browser.
      const labels = await sessionRows(page).locator('.account-row-label').allTextContents();
      assert.equal(labels.length, 4);
      assert.ok(labels.includes('VELMORA Android 2.4.1'));
      assert.ok(labels.includes('Unknown client'), 'a session without a user agent');
      assert.deepEqual(await deviceRows(page).locator('.account-row-label').allTextContents(), ["Brian's laptop", 'android']);
      await page.mouse.move(1200, 790);
      await screenshot(page, 'settings-light');

      const phone = sessionRows(page).filter({ hasText: 'VELMORA Android 2.4.1' });
      await phone.getByRole('button', { name: 'Revoke' }).click();
      await page.waitForFunction(() => document.querySelectorAll('.account-card:first-child .account-row').length === 3);
      assert.equal(await phone.count(), 0);
      assert.equal(await page.getByRole('alert').count(), 0);
      assert.equal(await profileStatus(sandbox.url, 'sandbox-token-dispatcher-phone'), 401);
      assert.equal(await page.locator('.loading-state').count(), 0, 'the reload keeps the cards on screen');

      await page.getByRole('button', { name: 'Switch to dark theme' }).click();
      await page.waitForTimeout(300); // let the colour transition end
      await screenshot(page, 'settings-dark');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('signs out from the account page through the session store', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.agencyAdmin);
      await openSettings(page);
      assert.notEqual(await storedPair(page), null);
      // Below the large breakpoint the two cards stack, sessions first.
      await page.setViewportSize({ width: 900, height: 900 });
      const [sessionsBox, devicesBox] = await page.locator('.account-card').evaluateAll((cards) =>
        cards.map((card) => card.getBoundingClientRect().top),
      );
      assert.ok(devicesBox > sessionsBox, 'the devices card sits under the sessions card');
      await screenshot(page, 'settings-narrow');
      await page.locator('.app-content').getByRole('button', { name: 'Sign out' }).click();
      await waitForHash(page, '#/login');
      assert.equal(await storedPair(page), null);
      assert.equal(await page.locator('.sidebar').count(), 0);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('revoking the session in use shows the refusal, and the next start lands on sign-in', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.governmentOfficer);
      await openSettings(page);
      const { accessToken } = JSON.parse(await storedPair(page));
      const current = sandbox.state.sessions.find((session) => session.accessToken === accessToken);
      const userAgent = await page.evaluate(() => navigator.userAgent);
      assert.equal(current.userAgent, userAgent);

      await sessionRows(page).filter({ hasText: userAgent }).getByRole('button', { name: 'Revoke' }).click();
      // The reload that follows is refused: the rows stay under the refresh line, the session banner
      // says why, and the screen keeps the user signed in.
      await page.getByText(/^Could not refresh — showing what was loaded at /).waitFor();
      await page.getByRole('alert').filter({ hasText: 'The server no longer accepts this session.' }).waitFor();
      assert.equal(await page.locator('.app-frame').count(), 1);
      assert.equal(await sessionRows(page).count(), 4, 'the rows stay as they were');
      assert.equal(await profileStatus(sandbox.url, accessToken), 401);
      const revoked = sandbox.state.sessions.filter((session) => session.userId === current.userId && session.revokedAt);
      assert.deepEqual(revoked.map((session) => session.id), [current.id]);
      await screenshot(page, 'settings-revoked-current');

      // The restore meets the refused token: the stored pair is deleted and sign-in is shown.
      await page.reload();
      await waitForHash(page, '#/login');
      await page.locator('.signin-card').waitFor();
      assert.equal(await storedPair(page), null);
      assert.equal(await page.locator('.sidebar').count(), 0);
      await screenshot(page, 'settings-revoked-restart');

      // And a fresh sign-in works again from there.
      await signIn(page, Accounts.governmentOfficer);
      await openSettings(page);
      assert.equal(await page.getByRole('alert').count(), 0);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});
