// Session replies outside the contract, a restore that loses a race, failures without a message,
// and a session the server stops accepting. The sandbox stays correct: the test records the page's
// requests and answers the ones it names itself, the rest reach the sandbox.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const API = '/api/v1';
const UNREADABLE_REPLY = 'The server sent a reply that could not be read.';
const REFUSED_SESSION = 'The server no longer accepts this session. Sign in again to continue.';
const INCIDENT = { id: 'inc-0007', ref: 'VLM-24-0007' };

const storedPair = (page) => page.evaluate(() => localStorage.getItem('velmora.tokens'));
const content = (page) => page.locator('.app-content');

// Answers the page's calls to one API path (below /api/v1, query included) with `answer(route)`,
// and records each such call's access token; everything else goes on to the sandbox.
async function intercept(page, path, answer) {
  const calls = [];
  await page.route(
    (url) => url.pathname.startsWith(API) && url.pathname.slice(API.length) + url.search === path,
    async (route) => {
      if (route.request().method() === 'OPTIONS') return route.fallback();
      calls.push(route.request().headers().authorization ?? null);
      return answer(route);
    },
  );
  return calls;
}

const reply = (route, status, body) =>
  route.fulfill({ status, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' }, body: JSON.stringify(body) });

// Up to the code step of the sign-in screen, with the sandbox's code typed in.
async function typeCode(page, account) {
  await page.locator('#signin-identifier').fill(account.phone);
  await page.getByRole('button', { name: 'Send code' }).click();
  const devCode = (await page.getByText(/^Sandbox code: /).textContent()).replace('Sandbox code: ', '').trim();
  await page.locator('#signin-code').fill(devCode);
}

describe('session faults', { timeout: 300_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  for (const [variant, body] of [['{}', {}], ['{"user": null}', { user: null }]]) {
    it(`an unreadable profile (${variant}) at start keeps the stored pair and shows sign-in; after the code it fails the sign-in`, async () => {
      const { page, pageErrors, close } = await harness.openBrowser();
      try {
        await page.goto(harness.pageUrl);
        await signIn(page, Accounts.citizen);
        const pair = await storedPair(page);
        await intercept(page, '/users/me', (route) => reply(route, 200, body));

        await page.reload();
        await waitForHash(page, '#/login');
        await page.locator('.signin-card').waitFor();
        assert.equal(await storedPair(page), pair, 'the pair is kept, as for a failing server');
        await screenshot(page, `faults-session-profile-restore-${variant.replace(/\W+/g, '-')}`);

        await typeCode(page, Accounts.citizen);
        await page.getByRole('button', { name: 'Verify & sign in' }).click();
        assert.equal(await page.getByRole('alert').textContent(), UNREADABLE_REPLY);
        assert.equal(await page.evaluate(() => window.location.hash), '#/login');
        assert.equal(await page.locator('.sidebar').count(), 0);
        assert.ok((await page.locator('body').innerText()).trim().length > 0, 'the window is not blank');
        assert.deepEqual(pageErrors.map(String), []);
      } finally {
        await close();
      }
    });
  }

  it('a failure whose message is empty shows as a failure on the detail and on the list', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      const emptyMessage = (route) => reply(route, 500, { error: { code: 'internal_error', message: '' } });
      await intercept(page, `/incidents/${INCIDENT.id}`, emptyMessage);
      await intercept(page, '/command-center/incidents', emptyMessage);

      await page.evaluate((id) => (window.location.hash = `#/incidents/${id}`), INCIDENT.id);
      await content(page).locator('.error-state', { hasText: 'Failed to load incident' }).waitFor();
      assert.equal(await content(page).locator('.loading-state').count(), 0);

      await page.locator('.nav-entry', { hasText: 'Incidents' }).click();
      await content(page).locator('.error-state', { hasText: 'Failed to load incidents' }).waitFor();
      assert.equal(await content(page).getByText('No incidents yet').count(), 0, 'not the empty state');
      await screenshot(page, 'faults-session-empty-message');
      assert.deepEqual(pageErrors.map(String), []);
    } finally {
      await close();
    }
  });

  it('a sign-in reply without tokens stores nothing and stays on the code step', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await waitForHash(page, '#/login');
      const verifications = await intercept(page, '/auth/otp/verify', (route) => reply(route, 200, {}));
      await typeCode(page, Accounts.citizen);
      await page.getByRole('button', { name: 'Verify & sign in' }).click();
      assert.equal(await page.getByRole('alert').textContent(), UNREADABLE_REPLY);
      assert.equal(verifications.length, 1);
      assert.equal(await storedPair(page), null, 'nothing stored, "undefined" least of all');
      assert.equal(await page.locator('#signin-code').isVisible(), true, 'still on the code step');
      assert.equal(await page.evaluate(() => window.location.hash), '#/login');
      await screenshot(page, 'faults-session-verify-without-tokens');
      assert.deepEqual(pageErrors.map(String), []);
    } finally {
      await close();
    }
  });

  it('a start-up restore refused after a newer sign-in changes nothing', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      const oldPair = JSON.parse(await storedPair(page));
      // The restore's profile call (with the old token) is held until the new sign-in is done.
      let heldRestore;
      const restoreAsked = new Promise((resolve) => (heldRestore = resolve));
      const profileCalls = await intercept(page, '/users/me', (route) =>
        route.request().headers().authorization === `Bearer ${oldPair.accessToken}` ? heldRestore(route) : route.fallback(),
      );

      await page.goto(`${harness.pageUrl}#/login`);
      await page.reload();
      const restore = await restoreAsked;
      await signIn(page, Accounts.citizen);
      const newPair = JSON.parse(await storedPair(page));
      assert.notEqual(newPair.accessToken, oldPair.accessToken);

      await reply(restore, 401, { error: { code: 'invalid_token', message: 'The access token is not valid or has been revoked.' } });
      // The refusal has reached the page once its handling has had a moment to run.
      await page.waitForTimeout(300);
      assert.deepEqual(JSON.parse(await storedPair(page)), newPair, 'the new pair stays stored');
      assert.equal(await page.locator('.app-frame').count(), 1, 'still signed in');
      assert.notEqual(await page.evaluate(() => window.location.hash), '#/login');
      assert.ok(profileCalls.includes(`Bearer ${oldPair.accessToken}`));
      await screenshot(page, 'faults-session-restore-race');
      assert.deepEqual(pageErrors.map(String), []);
    } finally {
      await close();
    }
  });

  it('a session the server stops accepting is explained, and "Sign in again" leads back in', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.responder);
      await page.locator('.nav-entry', { hasText: 'Alerts' }).click();
      await content(page).locator('.alert-card').first().waitFor();
      assert.equal(await page.getByText(REFUSED_SESSION).count(), 0);

      // The session in use is revoked elsewhere: the next call is answered 401.
      const { accessToken } = JSON.parse(await storedPair(page));
      const current = sandbox.state.sessions.find((session) => session.accessToken === accessToken);
      const revoked = await fetch(new URL(`${API}/users/me/sessions/${current.id}`, sandbox.url), {
        method: 'DELETE',
        headers: { authorization: `Bearer ${accessToken}` },
        signal: AbortSignal.timeout(5_000),
      });
      assert.equal(revoked.status < 300, true);
      await page.locator('.nav-entry', { hasText: 'Notifications' }).click();
      await waitForHash(page, '#/notifications');
      const banner = content(page).locator('.session-banner');
      await banner.waitFor();
      assert.equal((await banner.locator('span').textContent()).trim(), REFUSED_SESSION);
      // The screen still shows its own failure beside the banner.
      await content(page).locator('.error-state').waitFor();
      await screenshot(page, 'faults-session-refused');

      await banner.getByRole('button', { name: 'Sign in again' }).click();
      await waitForHash(page, '#/login');
      assert.equal(await storedPair(page), null, 'the stored pair is deleted, as sign-out does');
      await signIn(page, Accounts.responder);
      await page.locator('.nav-entry', { hasText: 'Notifications' }).click();
      await content(page).locator('.notification-card').first().waitFor();
      assert.equal(await page.locator('.session-banner').count(), 0, 'the banner is gone after signing in');
      assert.deepEqual(pageErrors.map(String), []);
    } finally {
      await close();
    }
  });
});
