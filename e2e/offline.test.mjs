// Journeys without the server: a failed refresh keeps the dispatcher's queue, a start with the
// server down opens the last known session offline (alerts, reports, an SOS into the outbox), and
// a refused session at the first reconnect asks to sign in again.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const STALE_LINE = /^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/;
const OFFLINE_BANNER = /^Offline — showing what was known at \d{1,2}:\d{2}( [AP]M)?\. Reports you make are sent when the connection is back\.$/;
const SOS_SAVED = 'No connection — your SOS has not reached anyone yet. It is saved and will be sent automatically. If you can, call 999 or 112.';

async function waitUntil(check, what, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

async function open(page, label, hash) {
  await page.locator('.nav-entry', { hasText: label }).first().click();
  await waitForHash(page, hash);
}

describe('without a network', { timeout: 240_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.sandbox.resume();
    await harness?.close();
  });

  it("keeps a dispatcher's queue through a failed refresh, with the line and Retry", async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await open(page, 'Dispatch', '#/dispatch');
      await page.locator('.dispatch-card').first().waitFor();
      const cards = await page.locator('.dispatch-card').count();
      assert.ok(cards > 0);
      await waitUntil(async () => (await sandbox.connectedCount(Accounts.dispatcher.phone)) === 1, 'the live connection');

      // The next load of the queue is answered 503; a live event asks for it.
      let refused = 0;
      await page.route(/\/command-center\/incidents/, (route) => {
        refused += 1;
        return route.fulfill({ status: 503, contentType: 'application/json', body: '{"error":{"code":"unavailable","message":"Down for a moment"}}' });
      });
      sandbox.push(Accounts.dispatcher.phone, 'incident.updated', { title: 'Queue changed', body: 'x' });
      await page.getByText(STALE_LINE).waitFor();
      assert.ok(refused >= 1);
      assert.equal(await page.locator('.dispatch-card').count(), cards, 'the queue stays');
      assert.equal(await page.getByText('No incidents to dispatch').count(), 0);
      await screenshot(page, 'offline-dispatch-stale');

      await page.unroute(/\/command-center\/incidents/);
      await page.getByRole('button', { name: 'Retry' }).click();
      await page.getByText(STALE_LINE).waitFor({ state: 'detached' });
      assert.equal(await page.locator('.dispatch-card').count(), cards);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('starts a citizen offline with the last alerts and reports, sends an SOS once when the server is back', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    const sos = () => sandbox.state.incidents.filter((incident) => incident.description === 'SOS from an offline start');
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await open(page, 'Alerts', '#/alerts');
      await page.locator('.alert-card').first().waitFor();
      const alerts = await page.locator('.alert-card').allTextContents();
      await open(page, 'Incidents', '#/incidents');
      await page.locator('.incident-card').first().waitFor();
      const reports = await page.locator('.incident-card').count();
      await open(page, 'Report', '#/report');
      await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
      const stored = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('velmora.lastKnown.')));
      assert.ok(stored.length >= 3, stored.join(', '));

      // The app starts again while the server is down.
      await sandbox.pause();
      await page.reload();
      await page.getByText(OFFLINE_BANNER).waitFor();
      await open(page, 'Alerts', '#/alerts');
      assert.deepEqual(await page.locator('.alert-card').allTextContents(), alerts);
      await open(page, 'Incidents', '#/incidents');
      assert.equal(await page.locator('.incident-card').count(), reports);
      await screenshot(page, 'offline-start-incidents');

      // Marking a notification read needs the server: it says so and changes nothing.
      await open(page, 'Notifications', '#/notifications');
      const unread = await page.locator('.notification-card:not(.notification-read)').count();
      await page.getByRole('button', { name: 'Mark all read' }).click();
      await page.getByText('This needs a connection.').waitFor();
      assert.equal(await page.locator('.notification-card:not(.notification-read)').count(), unread);

      // An SOS goes to the outbox.
      await open(page, 'Report', '#/report');
      await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
      await page.getByLabel('Category').selectOption('fire');
      await page.getByLabel('Description').fill('SOS from an offline start');
      await page.getByLabel('Latitude').fill('-1.2833');
      await page.getByLabel('Longitude').fill('36.8419');
      page.on('dialog', (dialog) => void dialog.accept());
      await page.getByRole('button', { name: 'SOS' }).click();
      await page.getByText(SOS_SAVED).waitFor();
      assert.equal(sos().length, 0);

      await sandbox.resume();
      await page.getByText(OFFLINE_BANNER).waitFor({ state: 'detached', timeout: 20_000 });
      await waitUntil(() => sos().length === 1, 'the SOS on the server');
      await new Promise((done) => setTimeout(done, 3000));
      assert.equal(sos().length, 1, 'sent once');
      assert.deepEqual(pageErrors, []);
    } finally {
      await sandbox.resume();
      await close();
    }
  });

  it('asks to sign in again when the server refuses the session at the first reconnect, and forgets what was kept', async () => {
    const { sandbox } = harness;
    const { page, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.responder);
      await page.locator('.app-frame').waitFor();
      await waitUntil(
        () => page.evaluate(() => Object.keys(localStorage).some((key) => key.startsWith('velmora.lastKnown.') && key.endsWith('/profile'))),
        'the profile kept',
      );
      await sandbox.pause();
      await page.reload();
      await page.getByText(OFFLINE_BANNER).waitFor();
      // The session is revoked elsewhere meanwhile.
      const user = sandbox.state.findUser(Accounts.responder.phone);
      for (const session of sandbox.state.sessions) if (session.userId === user.id) session.revokedAt = new Date().toISOString();
      await sandbox.resume();
      await page.getByRole('button', { name: 'Sign in again' }).waitFor({ timeout: 20_000 });
      assert.equal(await page.getByText(OFFLINE_BANNER).count(), 0);
      await screenshot(page, 'offline-refused');
      await page.getByRole('button', { name: 'Sign in again' }).click();
      await waitForHash(page, '#/login');
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('velmora.lastKnown.'))), []);
    } finally {
      await sandbox.resume();
      await close();
    }
  });
});
