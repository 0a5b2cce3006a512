// How fast the incident map redraws 10,000 incidents and how smoothly it pans with all of them on
// it, in headless Chromium against the built page and the sandbox. Prints figures; never fails on time.
// Run: node bench/map.mjs [incidents]
import { Accounts, signIn, startHarness, waitForHash } from '../e2e/harness.mjs';

const EXTRA_INCIDENTS = Number(process.argv[2] ?? 10_000);
const RUNS = 5;
const REDRAW_TARGET_MS = 300;
const FRAME_TARGET_MS = 16;

// Counts circles as they are drawn, whichever renderer the map uses: arcs traced or pictures
// stamped on a canvas that is on the page, or circle paths added to an SVG. The page's own code is
// untouched.
function instrument() {
  window.__circles = 0;
  for (const name of ['arc', 'drawImage']) {
    const draw = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      if (this.canvas.isConnected) window.__circles += 1;
      return draw.apply(this, args);
    };
  }
  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) if (node.nodeName === 'path') window.__circles += 1;
  }).observe(document, { childList: true, subtree: true });
}

// Resolves with the time at which the frame holding the given number of circles had been produced:
// the second animation frame after the count was reached. Gives up after a minute.
function whenDrawn(count) {
  return new Promise((resolve, reject) => {
    const deadline = performance.now() + 60_000;
    const poll = () => {
      if (performance.now() > deadline) reject(new Error(`only ${window.__circles} of ${count} circles drawn`));
      else if (window.__circles >= count) requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
      else requestAnimationFrame(poll);
    };
    poll();
  });
}

// Records, for every frame until stopped, the interval since the previous frame and the main-thread
// rendering work of the frame (from its animation-frame callback to the first task after it).
function recordFrames() {
  const frames = { intervals: [], work: [], running: true };
  window.__frames = frames;
  let previous = null;
  const channel = new MessageChannel();
  let started = 0;
  channel.port1.onmessage = () => frames.work.push(performance.now() - started);
  const tick = (now) => {
    if (!frames.running) return;
    if (previous !== null) frames.intervals.push(now - previous);
    previous = now;
    started = performance.now();
    channel.port2.postMessage(0);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const ms = (value) => `${value.toFixed(1)} ms`;

async function showMap(page, harness, circles) {
  await page.goto(`${harness.pageUrl}#/alerts`);
  await waitForHash(page, '#/alerts');
  await page.evaluate(() => {
    window.__circles = 0;
    performance.clearResourceTimings();
  });
  await page.goto(`${harness.pageUrl}#/map`);
  const drawnAt = await page.evaluate(whenDrawn, circles);
  const replyAt = await page.evaluate(() => {
    const reply = performance.getEntriesByType('resource').find((entry) => entry.name.includes('/command-center/incidents'));
    return reply ? reply.responseEnd : NaN;
  });
  return drawnAt - replyAt;
}

async function pan(page) {
  const box = await page.locator('.map-screen').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.evaluate(recordFrames);
  await page.mouse.down();
  for (let step = 1; step <= 90; step += 1) {
    await page.mouse.move(x - step * 5, y - step * 3);
    await page.waitForTimeout(16);
  }
  await page.mouse.up();
  // The renderer redraws once the pan ends; that frame is counted too.
  await page.waitForTimeout(400);
  return page.evaluate(() => {
    window.__frames.running = false;
    return window.__frames;
  });
}

async function main() {
  const harness = await startHarness({ extraIncidents: EXTRA_INCIDENTS });
  try {
    const total = harness.sandbox.state.incidents?.length ?? EXTRA_INCIDENTS;
    const { page, close } = await harness.openBrowser({ width: 1280, height: 800 });
    try {
      // Tiles cannot be fetched here; refuse them at once instead of waiting on name lookups.
      await page.route(/^https:\/\/[abc]\.tile\.openstreetmap\.org\//, (route) => route.abort());
      await page.addInitScript(instrument);
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);

      await showMap(page, harness, total); // warm-up
      const redraws = [];
      for (let run = 0; run < RUNS; run += 1) redraws.push(await showMap(page, harness, total));
      const frames = await pan(page);

      console.log(`Incident map, ${total} incidents on the map, headless Chromium (median of ${RUNS} after a warm-up)`);
      console.log(`  redraw: reply arrived → circles drawn   ${ms(median(redraws))}  (target < ${REDRAW_TARGET_MS} ms; runs ${redraws.map((v) => v.toFixed(0)).join(', ')})`);
      console.log(`  pan: frame interval    p50 ${ms(median(frames.intervals))}  p95 ${ms(percentile(frames.intervals, 0.95))}  max ${ms(Math.max(...frames.intervals))}  (${frames.intervals.length} frames)`);
      console.log(`  pan: rendering work    p50 ${ms(median(frames.work))}  p95 ${ms(percentile(frames.work, 0.95))}  max ${ms(Math.max(...frames.work))}  (target < ${FRAME_TARGET_MS} ms a frame)`);
    } finally {
      await close();
    }
  } finally {
    await harness.close();
  }
}

await main();
