// A dispatcher in a busy hour: finds an incident by its reference, assigns it from the keyboard,
// and sees the dashboard's newest critical incidents change after a live event.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, openSection, screenshot, signIn, startHarness } from './harness.mjs';

const INCIDENT = { id: 'inc-0008', ref: 'VLM-24-0008', title: 'Pregnant woman in labour, no transport' };
const content = (page) => page.locator('.app-content');
const urgentRefs = (page) => content(page).locator('.urgent-row .incident-ref').allTextContents();
const selectedRef = (page) => content(page).locator('[aria-current="true"] .incident-ref').textContent();

describe('command centre', { timeout: 180_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('finds an incident by reference, assigns it from the keyboard, and follows the dashboard', async () => {
    const { sandbox } = harness;
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await content(page).locator('.severity-chart').waitFor();
      const before = await urgentRefs(page);
      assert.ok(before.length > 0 && before.length <= 5, 'up to five newest critical incidents');
      await screenshot(page, 'command-dashboard');

      // Find: the reference narrows the list to its one incident, and the location keeps the query.
      await openSection(page, 'Incidents', '#/incidents');
      await content(page).locator('.incident-card').first().waitFor();
      await content(page).getByLabel('Search incidents').fill(INCIDENT.ref.toLowerCase());
      await page.waitForFunction(() => document.querySelectorAll('.incident-card').length === 1);
      assert.equal((await content(page).locator('.incident-card-title').textContent()).trim(), INCIDENT.title);
      assert.equal(await content(page).locator('.incident-card mark').first().textContent(), INCIDENT.ref);
      assert.match(await content(page).locator('.incident-count').textContent(), /^1 of \d+$/);
      assert.equal(await page.evaluate(() => window.location.hash), `#/incidents?q=${INCIDENT.ref.toLowerCase()}`);
      await screenshot(page, 'command-find');

      // Assign from the keyboard: down the queue to the incident, Enter, an organisation, Dispatch.
      await openSection(page, 'Dispatch', '#/dispatch');
      await content(page).locator('.dispatch-card').first().waitFor();
      assert.ok((await content(page).locator('.dispatch-waiting').first().textContent()).startsWith('waiting '));
      await page.locator('body').click({ position: { x: 5, y: 5 } });
      for (let step = 0; step < 10 && (await selectedRef(page)) !== INCIDENT.ref; step += 1) await page.keyboard.press('j');
      assert.equal(await selectedRef(page), INCIDENT.ref);
      await page.keyboard.press('Enter');
      const choice = content(page).getByRole('combobox', { name: 'Organisation' });
      await choice.locator('option').nth(1).waitFor({ state: 'attached' });
      assert.equal(await choice.evaluate((element) => element === document.activeElement), true, 'the choice list has the focus');
      await page.keyboard.press('ArrowDown');
      const organisation = await choice.inputValue();
      assert.notEqual(organisation, '');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelectorAll('.app-content select').length === 0);
      const assignment = sandbox.state.assignments.find((entry) => entry.incidentId === INCIDENT.id);
      assert.equal(assignment?.organizationId, organisation);
      await screenshot(page, 'command-dispatched');

      // A citizen reports a critical incident; the live event brings it to the dashboard's list.
      await openSection(page, 'Dashboard', '#/');
      await page.waitForFunction((count) => document.querySelectorAll('.urgent-row').length === count, before.length);
      const reported = await fetch(new URL('/api/v1/incidents', sandbox.url), {
        method: 'POST',
        headers: { authorization: 'Bearer sandbox-token-citizen', 'content-type': 'application/json' },
        body: JSON.stringify({ category: 'fire', severity: 'critical', title: 'Petrol station fire', description: '', lat: -1.29, lng: 36.82 }),
        signal: AbortSignal.timeout(5_000),
      }).then((reply) => reply.json());
      await sandbox.push(Accounts.dispatcher.phone, 'incident.created', { title: 'New incident', body: reported.ref });
      await page.waitForFunction((ref) => document.querySelector('.urgent-row .incident-ref')?.textContent === ref, reported.ref);
      const after = await urgentRefs(page);
      assert.equal(after[0], reported.ref);
      assert.notDeepEqual(after, before);
      await screenshot(page, 'command-dashboard-after-event');
      assert.deepEqual(pageErrors.map(String), []);
    } finally {
      await close();
    }
  });
});
