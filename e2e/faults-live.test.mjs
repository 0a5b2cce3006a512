// The live server goes away while the page is open and comes back: the channel retries with the
// reconnection policy's delays (first about 1 s, randomised by half, never more than 5 s apart),
// reconnects on its own, and events are counted again: the notification centre reloads and a
// desktop notification appears.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';
import {
  Accounts,
  recordDesktopNotifications,
  screenshot,
  shownNotifications,
  signIn,
  startHarness,
  waitForHash,
} from './harness.mjs';

const STEP_MS = 10_000;
// Timers in a busy headless engine fire a little late; a retry is never expected early.
const LATE_MS = 250;
const FIRST_RETRY_MS = [500, 1500];
const LARGEST_DELAY_MS = 5000;
// Long enough for the delays to reach the largest one (1, 2, 4, then 5 s before randomisation).
const SERVER_AWAY_MS = 15000;

// Records every desktop notification the engine accepted, and every WebSocket the page opens to
// the live server: when it was created, opened and closed.
async function instrumentPage(page) {
  await recordDesktopNotifications(page);
  return page.addInitScript(() => {
    const NativeSocket = window.WebSocket;
    window.__sockets = [];
    window.WebSocket = class extends NativeSocket {
      constructor(url, protocols) {
        super(url, protocols);
        const record = { url: String(url), created: Date.now(), opened: null, closed: null };
        window.__sockets.push(record);
        this.addEventListener('open', () => (record.opened = Date.now()));
        this.addEventListener('close', () => (record.closed = Date.now()));
      }
    };
  });
}

const liveSockets = (page) => page.evaluate(() => window.__sockets.filter((s) => s.url.includes('/socket.io/')));
const shown = shownNotifications;

async function eventually(check, what, timeoutMs = STEP_MS) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(50);
  }
  assert.fail(`timed out waiting for: ${what}`);
}

// The attempts that followed the drop of the connection that was open: their start times, and
// the gaps between the drop and the first and between each attempt and the next.
async function retriesAfterDrop(page) {
  const sockets = await liveSockets(page);
  const dropped = sockets.findLast((s) => s.opened !== null && s.closed !== null && sockets.indexOf(s) < sockets.length - 1);
  assert.ok(dropped, 'an open connection was dropped');
  const attempts = sockets.slice(sockets.indexOf(dropped) + 1);
  const starts = [dropped.closed, ...attempts.map((s) => s.created)];
  return { attempts, gaps: starts.slice(1).map((start, i) => start - starts[i]) };
}

describe('live server restart', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('reconnects with the policy’s delays and counts events again', async (t) => {
    const { sandbox } = harness;
    const { context, page, pageErrors, close } = await harness.openBrowser();
    const listLoads = [];
    page.on('response', (response) => {
      if (response.request().method() === 'GET' && /\/api\/v1\/notifications\?page=1$/.test(response.url())) listLoads.push(response.status());
    });
    const connected = () => sandbox.connectedCount(Accounts.citizen.phone);
    try {
      await context.grantPermissions(['notifications'], { origin: new URL(harness.pageUrl).origin });
      await instrumentPage(page);
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.locator('.nav-entry', { hasText: 'Notifications' }).click();
      await waitForHash(page, '#/notifications');
      await page.locator('.notification-card').first().waitFor();
      await eventually(async () => (await connected()) === 1, 'the live connection');

      // The server stops: the connection is cut and every attempt is refused while it is away.
      await sandbox.pause();
      await sleep(SERVER_AWAY_MS);
      const away = await retriesAfterDrop(page);
      assert.ok(away.attempts.length >= 3, `several attempts while the server was away (${away.gaps.join(', ')} ms)`);
      assert.ok(away.attempts.every((s) => s.opened === null), 'no attempt opened while the server was away');
      t.diagnostic(`retry gaps while away: ${away.gaps.join(', ')} ms`);
      const [first, ...later] = away.gaps;
      assert.ok(first >= FIRST_RETRY_MS[0] && first <= FIRST_RETRY_MS[1] + LATE_MS, `first retry ${first} ms after the drop`);
      for (const gap of later) {
        assert.ok(gap >= FIRST_RETRY_MS[0], `no retry sooner than half the first delay (${gap} ms)`);
        assert.ok(gap <= LARGEST_DELAY_MS + LATE_MS, `no wait longer than the largest delay (${gap} ms)`);
      }
      // Growth: the second delay (2 s ± 1 s) is never shorter than the first could be at most.
      assert.ok(later[0] >= 1000, `the delay grows after a failed attempt (${later[0]} ms)`);

      // The server is back: the next attempt connects, at most one largest delay later.
      const loadsBefore = listLoads.length;
      await sandbox.resume();
      await eventually(async () => (await connected()) === 1, 'the reconnection', LARGEST_DELAY_MS + 3000);
      const reconnected = (await liveSockets(page)).at(-1);
      assert.ok(reconnected.opened !== null && reconnected.closed === null, 'the newest connection is the open one');

      // Events are counted again: the centre reloads and the desktop shows the event.
      const shownBefore = (await shown(page)).length;
      assert.equal(await sandbox.push(Accounts.citizen.phone, 'drill.alert', { title: 'Back online', body: 'Live updates resumed' }), 1);
      await page.waitForFunction((n) => window.__shown.length > n, shownBefore, { timeout: STEP_MS });
      assert.deepEqual((await shown(page)).at(-1), { title: 'Back online', body: 'Live updates resumed' });
      await eventually(() => listLoads.length === loadsBefore + 1 && listLoads.at(-1) === 200, 'one reload of the centre');
      sandbox.state.announce([sandbox.state.findUser(Accounts.citizen.phone).id], 'incident.updated', 'After the restart', 'Still counted');
      await page.locator('.notification-card', { hasText: 'After the restart' }).waitFor();
      assert.equal(listLoads.length, loadsBefore + 2);
      await screenshot(page, 'faults-live-reconnected');

      // After a successful reconnection the delay starts again from the first one.
      const before = (await liveSockets(page)).length;
      assert.equal(await sandbox.dropClients(Accounts.citizen.phone), 1);
      await eventually(async () => (await connected()) === 1 && (await liveSockets(page)).length > before, 'the second reconnection');
      const again = await retriesAfterDrop(page);
      t.diagnostic(`first retry after a drop with the server up: ${again.gaps[0]} ms`);
      assert.ok(
        again.gaps[0] >= FIRST_RETRY_MS[0] && again.gaps[0] <= FIRST_RETRY_MS[1] + LATE_MS,
        `first retry after a second drop ${again.gaps[0]} ms`,
      );
      assert.deepEqual(pageErrors, []);
    } finally {
      await sandbox.resume();
      await close();
    }
  });
  it('shows the channel in the sidebar as Live, Reconnecting… and Live again across a restart, and tells a dispatcher after 30 s', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    const status = page.locator('.sidebar-footer [role="status"]');
    const paused = page.getByText('Live updates are paused — lists may be out of date.');
    try {
      // A test's network namespace has no interface but loopback, so the engine reports no network
      // at all; here it must report one, as on a desktop whose server alone went away.
      await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'onLine', { get: () => true }));
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await page.locator('.nav-entry', { hasText: 'Dispatch' }).click();
      await waitForHash(page, '#/dispatch');
      await eventually(async () => (await status.textContent()) === 'Live', 'Live');
      assert.equal(await paused.count(), 0);

      await sandbox.pause();
      await eventually(async () => (await status.textContent()) === 'Reconnecting…', 'Reconnecting…');
      const downAt = Date.now();
      await screenshot(page, 'live-status-reconnecting');
      await paused.waitFor({ timeout: 40_000 });
      assert.ok(Date.now() - downAt >= 29_000, `the line waited for 30 s (${Date.now() - downAt} ms)`);
      assert.equal(await status.textContent(), 'Reconnecting…');
      // The command incident list says it too.
      await page.locator('.nav-entry', { hasText: 'Incidents' }).click();
      await waitForHash(page, '#/incidents');
      await paused.waitFor();
      await screenshot(page, 'live-paused-incidents');

      await sandbox.resume();
      await eventually(async () => (await status.textContent()) === 'Live', 'Live again', LARGEST_DELAY_MS + 3000);
      await paused.waitFor({ state: 'detached' });
      assert.deepEqual(pageErrors, []);
    } finally {
      await sandbox.resume();
      await close();
    }
  });
});
