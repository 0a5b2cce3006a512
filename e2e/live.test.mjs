// Live updates in Chromium: events pushed by the sandbox become desktop notifications through the
// engine's Notification interface and make the notification centre fetch again.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  Accounts,
  clickNotification,
  recordDesktopNotifications,
  screenshot,
  shownNotifications,
  shownOptions,
  signIn,
  startHarness,
  waitForHash,
} from './harness.mjs';

const STEP_MS = 10_000;

const shown = shownNotifications;
const waitForShown = (page, count) =>
  page.waitForFunction((n) => window.__shown.length >= n, count, { timeout: STEP_MS });

describe('live updates', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('a pushed event and a real change each give a desktop notification and a reload of the notification centre', async () => {
    const { context, page, pageErrors, close } = await harness.openBrowser();
    try {
      await context.grantPermissions(['notifications'], { origin: new URL(harness.pageUrl).origin });
      await recordDesktopNotifications(page);
      const listLoads = [];
      page.on('request', (request) => {
        if (request.method() === 'GET' && /\/api\/v1\/notifications\?page=1$/.test(request.url())) listLoads.push(request.url());
      });

      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.goto(`${harness.pageUrl}#/notifications`);
      await waitForHash(page, '#/notifications');
      await page.waitForFunction(() => document.querySelector('.app-frame') !== null);
      await page.waitForTimeout(300);
      await assertEventually(async () => (await harness.sandbox.connectedCount(Accounts.citizen.phone)) === 1, 'live connection');
      const loadsBefore = listLoads.length;
      assert.ok(loadsBefore >= 1, 'the centre loaded its list');

      // 1. A pushed event with title and body.
      assert.equal(await harness.sandbox.push(Accounts.citizen.phone, 'drill.alert', { title: 'Flood drill', body: 'Move to higher ground' }), 1);
      await waitForShown(page, 1);
      assert.deepEqual((await shown(page))[0], { title: 'Flood drill', body: 'Move to higher ground' });
      await assertEventually(() => listLoads.length === loadsBefore + 1, 'the centre fetched again once (eventCount grew by 1)');

      // 2. An event without a payload falls back to the fixed texts.
      await harness.sandbox.push(Accounts.citizen.phone, 'ping');
      await waitForShown(page, 2);
      assert.deepEqual((await shown(page))[1], { title: 'VELMORA', body: 'New update: ping' });
      await assertEventually(() => listLoads.length === loadsBefore + 2, 'the event count grew by 1 again');

      // 3. A real change: a dispatcher sends help to one of Amina's verified incidents.
      const target = harness.sandbox.state.incidents.find((i) => i.reporterId === 'usr-citizen' && i.status === 'verified');
      const reply = await fetch(`${harness.sandbox.url}/api/v1/incidents/${target.id}/assignments`, {
        method: 'POST',
        headers: { authorization: 'Bearer sandbox-token-dispatcher', 'content-type': 'application/json' },
        body: JSON.stringify({ organizationId: 'org-nbi-fire' }),
      });
      assert.equal(reply.status, 201);
      await waitForShown(page, 3);
      assert.deepEqual((await shown(page))[2], {
        title: 'Help is being dispatched',
        body: `Nairobi City Fire Brigade has been assigned to ${target.ref}.`,
      });
      await page.getByText('Help is being dispatched').first().waitFor({ timeout: STEP_MS });
      await screenshot(page, 'live-notifications');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('a click on a notification opens the incident it names, else the notification centre', async () => {
    const { context, page, pageErrors, close } = await harness.openBrowser();
    try {
      await context.grantPermissions(['notifications'], { origin: new URL(harness.pageUrl).origin });
      await recordDesktopNotifications(page);
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await assertEventually(async () => (await harness.sandbox.connectedCount(Accounts.dispatcher.phone)) === 1, 'live connection');

      // A citizen reports a critical incident: the command room hears of it, and the alert stays.
      const reply = await fetch(`${harness.sandbox.url}/api/v1/incidents`, {
        method: 'POST',
        headers: { authorization: 'Bearer sandbox-token-citizen', 'content-type': 'application/json' },
        body: JSON.stringify({ category: 'fire', severity: 'critical', title: 'Tanker fire on Mombasa Road', description: 'Spreading.', lat: -1.32, lng: 36.85 }),
      });
      assert.equal(reply.status, 201);
      const incident = await reply.json();
      await waitForShown(page, 1);
      assert.equal((await shown(page))[0].title, 'Critical incident reported');
      assert.deepEqual(await shownOptions(page, 0), { tag: `incident:${incident.id}`, requireInteraction: true, renotify: true });
      assert.equal(await page.evaluate(() => window.location.hash), '#/');

      await clickNotification(page, 0);
      await waitForHash(page, `#/incidents/${incident.id}`);
      await page.getByRole('heading', { level: 1, name: 'Tanker fire on Mombasa Road' }).waitFor();

      // An event that names no incident leads to the notification centre, and is dismissed as usual.
      await harness.sandbox.push(Accounts.dispatcher.phone, 'drill.alert', { title: 'Flood drill', body: 'Move to higher ground' });
      await waitForShown(page, 2);
      assert.deepEqual(await shownOptions(page, 1), { tag: '', requireInteraction: false, renotify: false });
      await clickNotification(page, 1);
      await waitForHash(page, '#/notifications');
      await page.getByRole('heading', { level: 1, name: 'Notifications' }).waitFor();
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});

async function assertEventually(check, what) {
  const deadline = Date.now() + STEP_MS;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`timed out waiting for: ${what}`);
}
