// The notification centre in Chromium against the sandbox: live reloads, marking one and all read.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const LIVE_TIMEOUT_MS = 10_000;

// The live channel connects after sign-in; an event sent before that would reach nobody.
async function waitForLiveConnection(sandbox, userId) {
  const deadline = Date.now() + LIVE_TIMEOUT_MS;
  while ((await sandbox.connectedCount(userId)) === 0) {
    if (Date.now() > deadline) throw new Error(`no live connection for ${userId}`);
    await sleep(50);
  }
}

const cards = (page) => page.locator('.notification-card');

// Signs in and opens the notification centre with its cards drawn.
async function openNotifications(page, pageUrl, account) {
  await page.goto(pageUrl);
  await signIn(page, account);
  await page.locator('.nav-entry', { hasText: 'Notifications' }).click();
  await waitForHash(page, '#/notifications');
  await cards(page).first().waitFor();
}

const cardTitled = (page, title) => page.locator('.notification-card', { hasText: title });

describe('notification centre', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('shows a notification pushed while open, marks one and then all read, and the server keeps it', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    const citizen = sandbox.state.findUser(Accounts.citizen.phone);
    const serverStatuses = () => sandbox.state.notifications.filter((n) => n.userId === citizen.id).map((n) => n.status);
    try {
      await openNotifications(page, harness.pageUrl, Accounts.citizen);
      assert.equal(await page.locator('.page-title').textContent(), 'Notifications');
      assert.equal(await page.getByRole('button', { name: 'Mark all read' }).isEnabled(), true);
      const seeded = await cards(page).count();
      assert.equal(await page.locator('.notification-read').count(), 2, 'the seeded read ones are dimmed');
      await screenshot(page, 'notifications-light');

      await waitForLiveConnection(sandbox, citizen.id);
      sandbox.state.announce([citizen.id], 'incident.updated', 'Responders arrived', 'VLM-24-0016: the ambulance is on scene');
      await cardTitled(page, 'Responders arrived').waitFor();
      assert.equal(await cards(page).count(), seeded + 1);
      const fresh = cardTitled(page, 'Responders arrived');
      assert.equal(await fresh.locator('.badge').textContent(), 'Not read');
      assert.match(await fresh.textContent(), /the ambulance is on scene/);
      await screenshot(page, 'notifications-live');

      await fresh.click();
      await page.waitForFunction(() =>
        [...document.querySelectorAll('.notification-card')].some(
          (card) => card.textContent.includes('Responders arrived') && card.classList.contains('notification-read'),
        ),
      );
      assert.equal(await fresh.locator('.badge').textContent(), 'Read');
      assert.equal(sandbox.state.notifications.find((n) => n.title === 'Responders arrived').status, 'read');

      await page.getByRole('button', { name: 'Mark all read' }).click();
      await page.waitForFunction((count) => document.querySelectorAll('.notification-read').length === count, seeded + 1);
      assert.deepEqual(await page.locator('.notification-card .badge').allTextContents(), Array(seeded + 1).fill('Read'));
      assert.ok(serverStatuses().every((status) => status === 'read'));
      await screenshot(page, 'notifications-all-read');

      // Coming back loads the server's state again.
      await page.locator('.nav-entry', { hasText: 'Settings' }).click();
      await page.locator('.nav-entry', { hasText: 'Notifications' }).click();
      await cards(page).first().waitFor();
      assert.equal(await page.locator('.notification-read').count(), seeded + 1);

      await page.getByRole('button', { name: 'Switch to dark theme' }).click();
      await page.waitForTimeout(300); // let the colour transition end
      await screenshot(page, 'notifications-dark');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
  it('"Show older" appends the older pages until the last, and a live event keeps them', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    const dispatcher = sandbox.state.findUser(Accounts.dispatcher.phone);
    const total = () => sandbox.state.notifications.filter((n) => n.userId === dispatcher.id).length;
    try {
      await openNotifications(page, harness.pageUrl, Accounts.dispatcher);
      assert.equal(await cards(page).count(), 20);
      const showOlder = page.getByRole('button', { name: 'Show older' });
      await showOlder.click();
      await page.waitForFunction(() => document.querySelectorAll('.notification-card').length === 40);

      // A live event reloads the first page; the older cards stay, each once.
      await waitForLiveConnection(sandbox, dispatcher.id);
      sandbox.state.announce([dispatcher.id], 'incident.updated', 'Queue changed', 'A new incident waits for dispatch');
      await cardTitled(page, 'Queue changed').waitFor();
      assert.equal(await cards(page).count(), 41);

      while (await showOlder.isVisible()) {
        const before = await cards(page).count();
        await showOlder.click();
        await page.waitForFunction(
          (count) => document.querySelectorAll('.notification-card').length > count || !document.body.textContent.includes('Show older'),
          before,
        );
      }
      const titles = await page.locator('.notification-card .notification-title').allTextContents();
      assert.equal(titles.length, total());
      assert.equal(new Set(await page.locator('.notification-card').evaluateAll((els) => els.map((el) => el.textContent))).size, total());
      assert.equal(titles.at(-1), 'Welcome to VELMORA', 'the oldest comes last');
      await screenshot(page, 'notifications-all-pages');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('a burst of live events keeps the cards on screen, the same elements, and asks for the list a few times', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    const dispatcher = sandbox.state.findUser(Accounts.dispatcher.phone);
    let listRequests = 0;
    const countList = (req) => {
      if (req.method === 'GET' && /^\/api\/v1\/notifications\b/.test(req.url ?? '')) listRequests += 1;
    };
    sandbox.io.httpServer.prependListener('request', countList);
    try {
      await openNotifications(page, harness.pageUrl, Accounts.dispatcher);
      await waitForLiveConnection(sandbox, dispatcher.id);
      // Every card element is marked; a placeholder shown at any moment is recorded.
      await page.evaluate(() => {
        window.__placeholders = 0;
        document.querySelectorAll('.notification-card').forEach((card) => (card.dataset.drawn = 'before'));
        new MutationObserver((records) => {
          for (const { addedNodes } of records) {
            for (const node of addedNodes) if (node.classList?.contains('loading-state')) window.__placeholders += 1;
          }
        }).observe(document.body, { subtree: true, childList: true });
      });
      const listedBefore = listRequests;
      const burst = 200;
      for (let n = 1; n <= burst; n += 1) {
        await sandbox.push(dispatcher.id, 'incident.updated', { title: `Update ${n}`, body: `Live event ${n}` });
        await sleep(10);
      }
      await sleep(1500);
      assert.equal(await page.evaluate(() => window.__placeholders), 0, 'no "Loading…" in place of the list');
      assert.deepEqual(
        await page.locator('.notification-card').evaluateAll((els) => [...new Set(els.map((el) => el.dataset.drawn))]),
        ['before'],
        'the cards are updated in place',
      );
      const listed = listRequests - listedBefore;
      assert.ok(listed >= 1 && listed <= 20, `the list was asked for ${listed} times for ${burst} events`);
      assert.deepEqual(pageErrors, []);
    } finally {
      sandbox.io.httpServer.off('request', countList);
      await close();
    }
  });
});
