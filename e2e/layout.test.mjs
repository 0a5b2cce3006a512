// The dispatcher's screens laid out for the words of both languages: a chart's label never runs
// into its bar or its value, a reference number stays on one line, and an urgent incident's title
// is shown whole. Boxes are measured in Chromium; a screenshot of each screen in each language
// lands in e2e/screenshots/ to be looked at.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const SCREENS = [
  ['dashboard', '#/', '.severity-chart'],
  ['dispatch', '#/dispatch', '.dispatch-card'],
  ['incidents', '#/incidents', '.incident-card'],
  ['map', '#/map', '.map-list'],
];

// What overlaps or is cut on the screen now, each as a line saying where.
function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const box = (element) => element.getBoundingClientRect();
    const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    // The chart's n-th label, bar and value belong to one severity.
    const labels = [...document.querySelectorAll('.severity-chart-label')];
    const bars = [...document.querySelectorAll('.severity-chart-bar, .severity-chart rect')].map(box);
    const counts = [...document.querySelectorAll('.severity-chart-count')].map(box);
    labels.forEach((label, index) => {
      if (overlap(box(label), counts[index]) || overlap(box(label), bars[index])) faults.push(`chart: "${label.textContent}" meets its bar or its value`);
    });
    for (const ref of document.querySelectorAll('.incident-ref')) {
      if (ref.getClientRects().length > 1 || box(ref).height > parseFloat(getComputedStyle(ref).lineHeight) * 1.5) faults.push(`"${ref.textContent}" wraps`);
    }
    for (const title of document.querySelectorAll('.urgent-title, .dispatch-title')) {
      if (title.scrollWidth > title.clientWidth + 1) faults.push(`"${title.textContent}" is cut off`);
    }
    return faults;
  });
}

describe('layout in both languages', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it("lays out the dispatcher's screens in English and Kiswahili without overlaps or cut words", async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      const faults = [];
      for (const language of ['en', 'sw']) {
        await page.evaluate(() => (location.hash = '#/settings'));
        await waitForHash(page, '#/settings');
        await page.locator('#settings-language').selectOption(language);
        await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
        for (const [name, hash, shown] of SCREENS) {
          await page.evaluate((target) => (location.hash = target), hash);
          await waitForHash(page, hash);
          await page.locator(shown).first().waitFor();
          await page.waitForTimeout(300);
          await screenshot(page, `layout-${name}-${language}`);
          faults.push(...(await layoutFaults(page)).map((fault) => `${name} (${language}): ${fault}`));
        }
      }
      assert.deepEqual(faults, []);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});
