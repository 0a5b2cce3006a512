// Two windows on one profile (the page opened twice in the same browser profile) share one
// outbox: each change waits for the other window's turn, each window shows the other's changes,
// and every report reaches the server once.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { createFaultPlan } from '../sandbox/faults.mjs';
import { Accounts, signIn, startHarness } from './harness.mjs';

const SAVED = 'No connection — your report is saved and will be sent automatically.';
// Reports are answered 503 while the server is said to be down; everything else works.
let reportsDown = false;
const unavailable = createFaultPlan({ seed: 1, weights: { unavailable: 1 } });
const faults = { ...unavailable, covers: (method, path) => reportsDown && unavailable.covers(method, path) };

async function waitUntil(check, what, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

const waitingTitles = (page) =>
  page.evaluate(() => JSON.parse(window.localStorage.getItem('velmora.outbox') ?? '[]').map((entry) => entry.report.title));

async function reportWhileDown(page, title) {
  await page.locator('a.nav-entry[href="#/report"]').click();
  await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
  await page.getByLabel('Category').selectOption('fire');
  await page.getByLabel('Title (optional)').fill(title);
  await page.getByLabel('Latitude').fill('-1.2833');
  await page.getByLabel('Longitude').fill('36.8419');
  await page.getByRole('button', { name: 'Submit report' }).click();
}

describe('two windows on one profile', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness({ faults });
  });
  after(async () => {
    await harness?.close();
  });

  it("never undo each other's changes, follow each other's list, and send each report once", async () => {
    const { page: first, context, pageErrors, close } = await harness.openBrowser();
    try {
      // The engine says there is no network until the server is back, so that the 'online' event
      // that sends every waiting report comes only when the test says so.
      await context.addInitScript(() =>
        Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => window.__online ?? false }),
      );
      await first.goto(harness.pageUrl);
      await signIn(first, Accounts.citizen);
      // The second window restores the same session from the shared profile.
      const second = await context.newPage();
      await second.goto(harness.pageUrl);
      await second.locator('.app-frame').waitFor();

      reportsDown = true;
      await reportWhileDown(first, 'Cancelled in the first window');
      await first.getByText(SAVED).waitFor();
      await first.locator('a.nav-entry[href="#/incidents"]').click();
      // Kept in the first window, listed in the second without a reload.
      await second.locator('a.nav-entry[href="#/incidents"]').click();
      await second.locator('.waiting-card', { hasText: 'Cancelled in the first window' }).waitFor();

      // The second window is in the middle of its own change to the outbox: it has read the list
      // and holds the lock until it writes it back. It holds the senders' turn as well: a sender's
      // timer fires whatever the engine says of the network, and a report put in flight now could
      // not be recorded (nor cancelled) until the lock is free.
      await second.evaluate(
        () =>
          new Promise((held) => {
            void navigator.locks.request('velmora.outbox.sending', () =>
              navigator.locks.request('velmora.outbox', () => {
                window.__readBefore = window.localStorage.getItem('velmora.outbox');
                held();
                return new Promise((release) => (window.__release = release));
              }),
            );
          }),
      );
      await first.locator('.waiting-card', { hasText: 'Cancelled in the first window' }).getByRole('button', { name: 'Cancel' }).click();
      await reportWhileDown(first, 'Kept in the first window');
      await new Promise((done) => setTimeout(done, 500));
      assert.deepEqual(await waitingTitles(first), ['Cancelled in the first window'], 'the first window waits for its turn');
      await second.evaluate(() => {
        window.localStorage.setItem('velmora.outbox', window.__readBefore);
        window.__release();
      });
      await first.getByText(SAVED).waitFor();
      await waitUntil(async () => JSON.stringify(await waitingTitles(first)) === JSON.stringify(['Kept in the first window']), 'both changes of the first window');
      await second.locator('.waiting-card', { hasText: 'Kept in the first window' }).waitFor();
      assert.equal(await second.locator('.waiting-card', { hasText: 'Cancelled in the first window' }).count(), 0);

      // Back up: both windows send, and each report reaches the server once.
      await reportWhileDown(second, 'Kept in the second window');
      await second.getByText(SAVED).waitFor();
      reportsDown = false;
      for (const page of [first, second]) await page.evaluate(() => (window.__online = true));
      await first.evaluate(() => window.dispatchEvent(new Event('online')));
      await waitUntil(async () => (await waitingTitles(first)).length === 0, 'the outbox to empty', 30_000);
      await new Promise((done) => setTimeout(done, 3000));
      const stored = (title) => harness.sandbox.state.incidents.filter((incident) => incident.title === title).length;
      assert.deepEqual(
        ['Cancelled in the first window', 'Kept in the first window', 'Kept in the second window'].map(stored),
        [0, 1, 1],
      );
      assert.deepEqual(pageErrors, []);
    } finally {
      reportsDown = false;
      await close();
    }
  });
});
