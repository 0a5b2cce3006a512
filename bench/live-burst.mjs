// How long a burst of live events takes to be counted and turned into desktop notifications in
// Chromium, against the built page and the sandbox, and how many list reloads a burst costs the
// screens that reload on live events. Run: node bench/live-burst.mjs [events]
// Prints figures; never fails on time.
import { Accounts, signIn, startHarness, waitForHash } from '../e2e/harness.mjs';

const EVENTS = Number(process.argv[2] ?? 200);
const ROUNDS = 3;

async function measure(harness, { route, account, list }) {
  const { context, page, close } = await harness.openBrowser();
  try {
    await context.grantPermissions(['notifications'], { origin: new URL(harness.pageUrl).origin });
    // Stamps each notification the engine accepted; the page's own code is untouched.
    await page.addInitScript(() => {
      const Engine = window.Notification;
      window.__shown = [];
      window.Notification = class extends Engine {
        constructor(title, options) {
          super(title, options);
          window.__shown.push(Date.now());
        }
      };
    });
    let listRequests = 0;
    let listReplies = [];
    page.on('request', (request) => {
      if (list && request.method() === 'GET' && list.test(request.url())) listRequests += 1;
    });
    page.on('response', (response) => {
      if (list && response.request().method() === 'GET' && list.test(response.url())) listReplies.push(Date.now());
    });
    await page.goto(harness.pageUrl);
    await signIn(page, account);
    await page.goto(`${harness.pageUrl}#${route}`);
    await waitForHash(page, `#${route}`);
    while ((await harness.sandbox.connectedCount(account.phone)) < 1) await new Promise((r) => setTimeout(r, 20));
    await page.waitForTimeout(500);

    const results = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      await page.evaluate(() => (window.__shown.length = 0));
      listRequests = 0;
      listReplies = [];
      const start = Date.now();
      for (let i = 0; i < EVENTS; i += 1) {
        await harness.sandbox.push(account.phone, 'bench.event', { title: `Burst ${i}`, body: `Event ${i} of the burst` });
      }
      const sent = Date.now();
      await page.waitForFunction((n) => window.__shown.length >= n, EVENTS, { timeout: 60_000, polling: 5 });
      const stamps = await page.evaluate(() => window.__shown.slice());
      // Let reloads triggered by the counter settle before reading their replies.
      if (list) await page.waitForFunction(() => document.querySelectorAll('.loading-state').length === 0, null, { timeout: 60_000 });
      await page.waitForTimeout(list ? 1500 : 0);
      results.push({
        sendMs: sent - start,
        notifiedMs: Math.max(...stamps) - start,
        notified: stamps.length,
        listReloads: listRequests,
        listReplies: listReplies.length,
        lastReloadMs: listReplies.length ? Math.max(...listReplies) - start : null,
      });
    }
    return results;
  } finally {
    await close();
  }
}

const harness = await startHarness();
try {
  console.log(`Live burst: ${EVENTS} events pushed by the sandbox to one signed-in Chromium page, ${ROUNDS} rounds each`);
  const screens = [
    { label: 'dashboard (no list listening)', route: '/', account: Accounts.citizen, list: null },
    { label: 'notification centre (reloads on live events)', route: '/notifications', account: Accounts.citizen, list: /\/api\/v1\/notifications\?page=1$/ },
    { label: 'incident list of a dispatcher (reloads on live events)', route: '/incidents', account: Accounts.dispatcher, list: /\/api\/v1\/command-center\/incidents$/ },
  ];
  for (const screen of screens) {
    const rounds = await measure(harness, screen);
    console.log(`\n${screen.label}:`);
    for (const r of rounds) {
      const perEvent = (r.notifiedMs / EVENTS).toFixed(2);
      const reloads = screen.list ? `; reloads per burst: ${r.listReloads} (${r.listReplies} answered, last at ${r.lastReloadMs} ms)` : '';
      console.log(`  sent in ${r.sendMs} ms; ${r.notified}/${EVENTS} counted and notified after ${r.notifiedMs} ms (${perEvent} ms/event)${reloads}`);
    }
  }
  console.log(`\nReference: every event must be counted and notified, none dropped; target: at most 3 list reloads per burst of ${EVENTS}.`);
} finally {
  await harness.close();
}
