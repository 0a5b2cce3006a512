// How long a burst of live events takes to be counted and turned into desktop notifications in
// Chromium, against the built page and the sandbox. Run: node bench/live-burst.mjs [events]
// Prints figures; never fails on time.
import { Accounts, signIn, startHarness, waitForHash } from '../e2e/harness.mjs';

const EVENTS = Number(process.argv[2] ?? 200);
const ROUNDS = 3;

async function measure(harness, route) {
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
    let listReplies = [];
    page.on('response', (response) => {
      if (/\/api\/v1\/notifications\?page=1$/.test(response.url())) listReplies.push(Date.now());
    });
    await page.goto(harness.pageUrl);
    await signIn(page, Accounts.citizen);
    await page.goto(`${harness.pageUrl}#${route}`);
    await waitForHash(page, `#${route}`);
    while ((await harness.sandbox.connectedCount(Accounts.citizen.phone)) < 1) await new Promise((r) => setTimeout(r, 20));
    await page.waitForTimeout(500);

    const results = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      await page.evaluate(() => (window.__shown.length = 0));
      listReplies = [];
      const start = Date.now();
      for (let i = 0; i < EVENTS; i += 1) {
        await harness.sandbox.push(Accounts.citizen.phone, 'bench.event', { title: `Burst ${i}`, body: `Event ${i} of the burst` });
      }
      const sent = Date.now();
      await page.waitForFunction((n) => window.__shown.length >= n, EVENTS, { timeout: 60_000, polling: 5 });
      const stamps = await page.evaluate(() => window.__shown.slice());
      // Let reloads triggered by the counter settle before reading their replies.
      await page.waitForTimeout(route === '/notifications' ? 1500 : 0);
      results.push({
        sendMs: sent - start,
        notifiedMs: Math.max(...stamps) - start,
        notified: stamps.length,
        listReloads: listReplies.length,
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
  for (const [label, route] of [['dashboard (no list listening)', '/'], ['notification centre (reloads on every count)', '/notifications']]) {
    const rounds = await measure(harness, route);
    console.log(`\n${label}:`);
    for (const r of rounds) {
      const perEvent = (r.notifiedMs / EVENTS).toFixed(2);
      const reloads = route === '/notifications' ? `, list reloads answered ${r.listReloads} (last at ${r.lastReloadMs} ms)` : '';
      console.log(`  sent in ${r.sendMs} ms; ${r.notified}/${EVENTS} counted and notified after ${r.notifiedMs} ms (${perEvent} ms/event)${reloads}`);
    }
  }
  console.log('\nReference: no target is set for bursts; every event must be counted and notified, none dropped.');
} finally {
  await harness.close();
}
