// How fast the incident list paints 5,000 incidents, how long a reload caused by a live event
// takes, and how long a keystroke in the command list's search field takes to show its outcome, in
// headless Chromium against the built page and the sandbox. Prints figures; never fails on time.
// Run: node bench/incident-list.mjs [incidents]
import { readFileSync } from 'node:fs';
import { Accounts, signIn, startHarness, waitForHash } from '../e2e/harness.mjs';

const TOTAL = Number(process.argv[2] ?? 5_000);
const RUNS = 5;
const TARGET_MS = 200;
const KEYSTROKE_TARGET_MS = 50;
// Typed into the search field one key at a time ("\b" deletes): a reference, then a word.
const KEYS = [...'VLM-24-0', ...'\b'.repeat(8), ...'fire', ...'\b'.repeat(4)];
const SEEDED = JSON.parse(readFileSync(new URL('../sandbox/fixture.json', import.meta.url), 'utf8')).incidents.length;

// Notes when a live event's frame reaches the page: the moment a reload is asked for.
function instrument() {
  window.__eventAt = null;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (message) => {
        if (typeof message.data === 'string' && message.data.includes('"incident.updated"')) window.__eventAt = performance.now();
      });
    }
  };
}

// Resolves with two moments: `paintedAt`, when the frame showing the list's first screenful had
// been produced (the second animation frame after the list appeared: its first cards come in one
// commit with it), with `firstCards` the number of cards it held; and `allAt`, the first animation
// frame at which the list held every card. With `afterReload`, first waits for the list to give
// way to the loading placeholder. Reads only the list element's child count, so that the probe
// itself stays cheap with thousands of cards.
function whenListPainted({ count, afterReload }) {
  return new Promise((resolve) => {
    let reloading = afterReload;
    let painted = null;
    let allAt = null;
    const finish = () => {
      if (painted && allAt !== null) resolve({ ...painted, allAt });
    };
    const poll = () => {
      const list = document.querySelector('.card-list');
      if (reloading) {
        if (!list) reloading = false;
        requestAnimationFrame(poll);
        return;
      }
      if (list && painted === null) {
        painted = false;
        const firstCards = list.childElementCount;
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            painted = { paintedAt: performance.now(), firstCards };
            finish();
          }),
        );
      }
      if (list && list.childElementCount >= count) {
        allAt = performance.now();
        finish();
      } else requestAnimationFrame(poll);
    };
    poll();
  });
}

// Types `keys` into the search field, one input event each, and gives the time from each event to
// the end of the second animation frame after it: the frame showing the narrowed list has been
// produced by then.
async function typeInSearch(keys) {
  const field = document.querySelector('.incident-search');
  const nextPaint = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const times = [];
  let value = '';
  for (const key of keys) {
    value = key === '\b' ? value.slice(0, -1) : value + key;
    await nextPaint();
    const start = performance.now();
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await nextPaint();
    times.push(performance.now() - start);
  }
  return times;
}

// The end of the newest reply of the command list, on the page's clock.
function lastReplyEnd() {
  const replies = performance.getEntriesByType('resource').filter((entry) => entry.name.includes('/command-center/incidents'));
  return replies.length > 0 ? replies[replies.length - 1].responseEnd : NaN;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const runs = (values) => values.map((value) => value.toFixed(0)).join(', ');

async function openList(page, harness, count) {
  await page.goto(`${harness.pageUrl}#/alerts`);
  await waitForHash(page, '#/alerts');
  await page.evaluate(() => performance.clearResourceTimings());
  await page.goto(`${harness.pageUrl}#/incidents`);
  const { paintedAt, allAt, firstCards } = await page.evaluate(whenListPainted, { count, afterReload: false });
  const replyEnd = await page.evaluate(lastReplyEnd);
  return { paint: paintedAt - replyEnd, all: allAt - replyEnd, firstCards };
}

async function reloadByLiveEvent(page, harness, count) {
  await page.evaluate((options) => {
    performance.clearResourceTimings();
    window.__eventAt = null;
    window.__painted = whenListPainted(options);
  }, { count, afterReload: true });
  harness.sandbox.push(Accounts.dispatcher.phone, 'incident.updated', { title: 'Benchmark', body: 'reload' });
  const { paintedAt, allAt, firstCards } = await page.evaluate(() => window.__painted);
  const eventAt = await page.evaluate(() => window.__eventAt);
  const replyEnd = await page.evaluate(lastReplyEnd);
  return { total: paintedAt - eventAt, request: replyEnd - eventAt, paint: paintedAt - replyEnd, all: allAt - replyEnd, firstCards };
}

async function main() {
  const harness = await startHarness({ extraIncidents: Math.max(0, TOTAL - SEEDED), testControls: true });
  try {
    const count = harness.sandbox.state.incidents.length;
    const { page, close } = await harness.openBrowser({ width: 1280, height: 800 });
    try {
      await page.addInitScript(instrument);
      await page.addInitScript(`window.whenListPainted = ${whenListPainted}`);
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);

      await openList(page, harness, count); // warm-up
      const opens = [];
      for (let run = 0; run < RUNS; run += 1) opens.push(await openList(page, harness, count));

      await reloadByLiveEvent(page, harness, count); // warm-up
      const reloads = [];
      for (let run = 0; run < RUNS; run += 1) reloads.push(await reloadByLiveEvent(page, harness, count));

      await page.goto(`${harness.pageUrl}#/incidents`);
      await page.evaluate(whenListPainted, { count, afterReload: false });
      await page.evaluate(typeInSearch, KEYS); // warm-up
      const keystrokes = [];
      for (let run = 0; run < RUNS; run += 1) keystrokes.push(...(await page.evaluate(typeInSearch, KEYS)));

      const of = (list, key) => list.map((run) => run[key]);
      console.log(`Incident list, ${count} incidents, headless Chromium (median of ${RUNS} after a warm-up)`);
      console.log(`  first screenful: ${median(of([...opens, ...reloads], 'firstCards'))} cards, the rest added while idle`);
      console.log(`  open:   reply arrived → first screenful painted  ${ms(median(of(opens, 'paint')))}  (target < ${TARGET_MS} ms; runs ${runs(of(opens, 'paint'))})`);
      console.log(`          reply arrived → all ${count} cards in the document  ${ms(median(of(opens, 'all')))}  (runs ${runs(of(opens, 'all'))})`);
      console.log(`  reload: live event → first screenful painted again  ${ms(median(of(reloads, 'total')))}  (runs ${runs(of(reloads, 'total'))})`);
      console.log(`          of which until the reply ended           ${ms(median(of(reloads, 'request')))}`);
      console.log(`          of which reply arrived → painted         ${ms(median(of(reloads, 'paint')))}  (target < ${TARGET_MS} ms; runs ${runs(of(reloads, 'paint'))})`);
      console.log(`          reply arrived → all ${count} cards in the document  ${ms(median(of(reloads, 'all')))}  (runs ${runs(of(reloads, 'all'))})`);
      const sorted = [...keystrokes].sort((a, b) => a - b);
      const p90 = sorted[Math.floor(sorted.length * 0.9)];
      console.log(`  search: keystroke → narrowed list painted  median ${ms(median(keystrokes))}, 90th percentile ${ms(p90)}, slowest ${ms(sorted[sorted.length - 1])}  (target < ${KEYSTROKE_TARGET_MS} ms; ${keystrokes.length} keystrokes)`);
    } finally {
      await close();
    }
  } finally {
    await harness.close();
  }
}

await main();
