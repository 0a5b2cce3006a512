// Journeys through the alerts and disasters screens in Chromium, against the sandbox.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

// The sandbox's disaster types as the page words them.
const DISASTER_TYPES = { flood: 'Flood', drought: 'Drought', epidemic: 'Epidemic', landslide: 'Landslide', structural: 'Building collapse' };

describe('alerts and disasters', { timeout: 180_000 }, () => {
  let harness;
  // What the sandbox sends, asked with a seeded session's token, to compare with what is shown.
  const ask = async (path) => {
    const response = await fetch(`${harness.sandbox.url}/api/v1${path}`, { headers: { authorization: 'Bearer sandbox-token-citizen' } });
    assert.equal(response.status, 200);
    return response.json();
  };
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('shows a citizen the active alerts in reply order, with palette badges and instructions', async () => {
    const alerts = await ask('/alerts/active');
    assert.ok(alerts.length > 0);
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.locator('.nav-entry', { hasText: 'Alerts' }).click();
      await waitForHash(page, '#/alerts');
      await page.locator('.alert-card').first().waitFor();
      assert.equal(await page.locator('h1').textContent(), 'Alerts');
      assert.deepEqual(await page.locator('.alert-title').allTextContents(), alerts.map((a) => a.title));
      const emergency = page.locator('.alert-card', { hasText: alerts.find((a) => a.severity === 'national_emergency').title });
      assert.equal(await emergency.locator('.badge').first().textContent(), 'National emergency');
      assert.match(await emergency.locator('.badge').first().getAttribute('class'), /badge-danger-solid/);
      assert.equal(await page.locator('.alert-instructions').count(), alerts.filter((a) => a.instructions).length);
      await screenshot(page, 'alerts');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('shows the disaster summary above the events, in three columns and in two on a narrow window', async () => {
    const [events, summary] = await Promise.all([ask('/disasters'), ask('/disasters/dashboard')]);
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.locator('.nav-entry', { hasText: 'Disasters' }).click();
      await waitForHash(page, '#/disasters');
      await page.locator('.disaster-card').first().waitFor();
      const counted = (count) => count.toLocaleString('en');
      assert.deepEqual(await page.locator('.stat-value').allTextContents(), [counted(summary.activeDisasters), counted(summary.affectedEstimate)]);
      assert.deepEqual(
        await page.locator('.disaster-by-type-row').evaluateAll((rows) => rows.map((row) => [...row.children].map((c) => c.textContent))),
        summary.byType.map(({ type, count }) => [DISASTER_TYPES[type], counted(count)]),
      );
      assert.deepEqual(await page.locator('.disaster-name').allTextContents(), events.map((e) => e.name));
      assert.deepEqual(
        await page.locator('.disaster-detail').allTextContents(),
        events.map((e) => (e.areaName ? `${DISASTER_TYPES[e.type]} · ${e.areaName}` : DISASTER_TYPES[e.type])),
      );
      const columns = () => page.locator('.disaster-summary').evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(' ').length);
      assert.equal(await columns(), 3);
      await screenshot(page, 'disasters');
      await page.setViewportSize({ width: 700, height: 800 });
      assert.equal(await columns(), 2);
      const [tile, byType] = await Promise.all(
        ['.stat-tile', '.disaster-by-type'].map((selector) => page.locator(selector).first().evaluate((el) => el.getBoundingClientRect().width)),
      );
      assert.ok(byType > 1.9 * tile, 'the "By type" card spans both columns');
      await screenshot(page, 'disasters-narrow');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});
