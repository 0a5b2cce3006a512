// A citizen's dashboard in Chromium, against the sandbox: the alerts in force and their own
// reports, a live alert without a reload, and the last known blocks with the server gone.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness } from './harness.mjs';

const GRAVEST_FIRST = ['national_emergency', 'critical', 'warning', 'advisory', 'informational'];
const REFRESH_LINE = /^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/;

describe("a citizen's dashboard", { timeout: 180_000 }, () => {
  let harness;
  const ask = async (path) => {
    const response = await fetch(`${harness.sandbox.url}/api/v1${path}`, { headers: { authorization: 'Bearer sandbox-token-citizen' } });
    assert.equal(response.status, 200);
    return response.json();
  };
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.sandbox.resume();
    await harness?.close();
  });

  it('shows the alerts in force and the own reports, follows a live alert and keeps both blocks without the server', async () => {
    const { sandbox } = harness;
    const alerts = await ask('/alerts/active');
    const mine = await ask('/incidents/mine');
    assert.ok(alerts.length > 3 && mine.length > 0, 'the sandbox seeds alerts and reports for the citizen');
    const rank = (alert) => GRAVEST_FIRST.indexOf(alert.severity);
    const gravest = [...alerts].sort((a, b) => rank(a) - rank(b)).slice(0, 3).map((alert) => alert.title);
    const newest = [...mine].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt))[0];

    const { page, pageErrors, close } = await harness.openBrowser();
    const alertsBlock = page.getByRole('region', { name: 'Alerts in force' });
    const reportsBlock = page.getByRole('region', { name: 'My reports' });
    const alertTitles = () => alertsBlock.locator('.dashboard-row-title').allTextContents();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await alertsBlock.locator('.dashboard-alert').first().waitFor();
      assert.deepEqual(await alertTitles(), gravest);
      await reportsBlock.locator('.dashboard-report-row').first().waitFor();
      assert.equal(await reportsBlock.locator('.dashboard-report-row').count(), Math.min(3, mine.length));
      assert.equal(await reportsBlock.locator('.incident-ref').first().textContent(), newest.ref);
      // The way to report is the first control after the heading.
      // A click on the heading puts the start of the tab order there.
      await page.locator('h1').click();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Report an emergency');

      // A new alert of the gravest level reaches the dashboard by the live channel alone.
      sandbox.state.alerts.unshift({ id: 'alt-live', severity: 'national_emergency', category: 'flood', title: 'Dam overflow: move to high ground', body: 'Leave the river banks now.', status: 'active' });
      sandbox.push(Accounts.citizen.phone, 'alert.created', { title: 'Dam overflow: move to high ground', body: 'Leave the river banks now.' });
      await alertsBlock.getByText('Dam overflow: move to high ground').waitFor();
      assert.equal((await alertTitles())[0], 'Dam overflow: move to high ground');
      const shownAlerts = await alertTitles();
      const shownReports = await reportsBlock.locator('.dashboard-report-row').allTextContents();

      // The server goes: a reload of the data keeps both blocks under the refresh line.
      await sandbox.pause();
      await page.keyboard.press('F5');
      await alertsBlock.getByText(REFRESH_LINE).waitFor({ timeout: 20_000 });
      await reportsBlock.getByText(REFRESH_LINE).waitFor({ timeout: 20_000 });
      assert.deepEqual(await alertTitles(), shownAlerts);
      assert.deepEqual(await reportsBlock.locator('.dashboard-report-row').allTextContents(), shownReports);

      // A start without the server draws both from the last known data, and the report form opens.
      await page.reload();
      await page.getByText(/^Offline — showing what was known at /).waitFor();
      await alertsBlock.locator('.dashboard-alert').first().waitFor();
      assert.deepEqual(await alertTitles(), shownAlerts);
      assert.deepEqual(await reportsBlock.locator('.dashboard-report-row').allTextContents(), shownReports);
      await page.getByRole('link', { name: 'Report an emergency' }).click();
      await page.getByRole('heading', { name: 'Report emergency' }).waitFor();
      assert.deepEqual(pageErrors, []);
    } finally {
      await sandbox.resume();
      await close();
    }
  });

  it('is drawn in both languages and both themes', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      for (const language of ['en', 'sw']) {
        await page.evaluate((chosen) => localStorage.setItem('velmora.language', chosen), language);
        await page.reload();
        await page.locator('.dashboard-alert').first().waitFor();
        await page.locator('.dashboard-report-row').first().waitFor();
        for (const theme of ['light', 'dark']) {
          if ((await page.evaluate(() => document.documentElement.dataset.theme)) !== theme) {
            await page.locator('.sidebar button[data-theme-glyph]').click();
            await page.waitForFunction((wanted) => document.documentElement.dataset.theme === wanted, theme);
          }
          await page.waitForTimeout(250);
          await screenshot(page, `dashboard-citizen-${language}-${theme}`);
        }
      }
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});
