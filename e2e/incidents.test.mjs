// Journeys through the dashboard, the incident list and detail, and the report form, in Chromium
// against the sandbox.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, locationHash, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const COUNTER_LABELS = ['Active emergencies', 'Unassigned', 'Dispatches in progress', 'Resolved today'];

// Counts the page's requests for the command list, so that a reload can be seen.
function countListRequests(page) {
  const seen = { count: 0 };
  page.on('request', (request) => {
    if (request.method() === 'GET' && new URL(request.url()).pathname.endsWith('/command-center/incidents')) seen.count += 1;
  });
  return seen;
}

async function waitUntil(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

describe('dashboard and incidents', { timeout: 240_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('lets a citizen report an incident, land on its detail and add evidence', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.getByRole('link', { name: 'Report an emergency' }).waitFor();
      assert.equal(await page.getByText(/^Signed in as /).textContent(), `Signed in as ${Accounts.citizen.name} · citizen`);
      assert.equal(await page.locator('.stat-tile').count(), 0);
      await screenshot(page, 'dashboard-citizen');

      await page.locator('a.nav-entry[href="#/report"]').click();
      await page.getByRole('heading', { name: 'Report emergency' }).waitFor();
      const category = page.getByLabel('Category');
      await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
      await category.selectOption('fire');
      await page.getByLabel('Title (optional)').fill('Fire at Gikomba market');
      await page.getByLabel('Description').fill('Thick smoke over the stalls, people trapped.');
      await page.getByLabel('Longitude').fill('36.8419');
      // A blank latitude is refused, never sent as 0.
      let created = 0;
      page.on('request', (request) => {
        if (request.method() === 'POST' && new URL(request.url()).pathname.endsWith('/incidents')) created += 1;
      });
      await page.getByRole('button', { name: 'Submit report' }).click();
      await page.getByText('Provide a valid location (latitude and longitude).').waitFor();
      assert.equal(created, 0);
      await page.getByLabel('Latitude').fill('-1.2833');
      await screenshot(page, 'report-form');

      const historyBefore = await page.evaluate(() => history.length);
      await page.getByRole('button', { name: 'Submit report' }).click();
      await page.getByRole('heading', { level: 1, name: 'Fire at Gikomba market' }).waitFor();
      const hash = await locationHash(page);
      assert.match(hash, /^#\/incidents\/[^/]+$/);
      assert.equal(await page.evaluate(() => history.length), historyBefore + 1, 'the detail is pushed, not replaced');
      const id = decodeURIComponent(hash.slice('#/incidents/'.length));
      const stored = harness.sandbox.state.incidents.find((incident) => incident.id === id);
      assert.equal(stored.lat, -1.2833);
      assert.equal(stored.lng, 36.8419);
      assert.equal(await page.getByText('-1.28330, 36.84190').count(), 1);
      await page.getByText('Evidence (0)').waitFor();
      await page.getByText('Received', { exact: true }).first().waitFor();

      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Add file' }).click();
      await (await chooser).setFiles({ name: 'scene-notes.txt', mimeType: 'text/plain', buffer: Buffer.alloc(1536, 'a') });
      await page.getByText('Evidence (1)').waitFor();
      assert.equal(await page.locator('.evidence-name').textContent(), 'scene-notes.txt');
      assert.match(await page.locator('.evidence-meta').textContent(), /^[0-9a-f]{12}… · 2 KB$/);
      await screenshot(page, 'incident-detail');

      await page.locator('a.nav-entry[href="#/incidents"]').click();
      await page.getByText('Your reported incidents').waitFor();
      await page.locator('.incident-card-title').getByText('Fire at Gikomba market', { exact: true }).waitFor();
      await screenshot(page, 'incidents-citizen');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('shows a dispatcher the counters and the command list, reloaded by live events', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await page.locator('.stat-tile').nth(3).waitFor();
      assert.deepEqual(await page.locator('.stat-label').allTextContents(), COUNTER_LABELS);
      const tops = await page.locator('.stat-tile').evaluateAll((tiles) => tiles.map((tile) => tile.getBoundingClientRect().top));
      assert.equal(new Set(tops).size, 1, 'four counters in one row from 768 px');
      await screenshot(page, 'dashboard-dispatcher');

      const requests = countListRequests(page);
      await page.locator('a.nav-entry[href="#/incidents"]').click();
      await waitForHash(page, '#/incidents');
      await page.getByText('All incidents across the network (live)').waitFor();
      await page.locator('.incident-card').first().waitFor();
      // Cards past the first screenful arrive in idle-time batches: wait for the whole list.
      await page.waitForFunction(
        (expected) => document.querySelectorAll('.incident-card').length === expected,
        harness.sandbox.state.incidents.length,
        { timeout: 10_000 },
      );
      await screenshot(page, 'incidents-dispatcher');

      // A test-control push reloads the list.
      const before = requests.count;
      harness.sandbox.push(Accounts.dispatcher.phone, 'incident.updated', { title: 'Responders arrived', body: 'VLM-24-0016' });
      await waitUntil(() => requests.count > before, 'a reload after a pushed event');
      await page.locator('.incident-card').first().waitFor();

      // A citizen's new report reaches the dispatcher as a live event, and the list shows it.
      const reply = await fetch(`${harness.sandbox.url}/api/v1/incidents`, {
        method: 'POST',
        headers: { authorization: 'Bearer sandbox-token-citizen', 'content-type': 'application/json' },
        body: JSON.stringify({ category: 'fire', severity: 'critical', title: 'Tanker fire on Mombasa Road', description: '', lat: -1.33, lng: 36.86 }),
      });
      assert.equal(reply.status, 201);
      await page.locator('.incident-card-title', { hasText: 'Tanker fire on Mombasa Road' }).waitFor();
      await page.waitForFunction(
        (expected) => document.querySelectorAll('.incident-card').length === expected,
        harness.sandbox.state.incidents.length,
        { timeout: 10_000 },
      );

      // A card opens its incident's detail.
      await page.locator('.incident-card-link', { hasText: 'Tanker fire on Mombasa Road' }).click();
      await page.getByRole('heading', { level: 1, name: 'Tanker fire on Mombasa Road' }).waitFor();
      assert.match(await locationHash(page), /^#\/incidents\/[^/]+$/);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('stacks the counters two a row in a narrow window', async () => {
    const { page, close } = await harness.openBrowser({ width: 700, height: 800 });
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.governmentOfficer);
      await page.locator('.stat-tile').nth(3).waitFor();
      const tops = await page.locator('.stat-tile').evaluateAll((tiles) => tiles.map((tile) => tile.getBoundingClientRect().top));
      assert.equal(tops[0], tops[1]);
      assert.equal(tops[2], tops[3]);
      assert.ok(tops[2] > tops[0]);
      await screenshot(page, 'dashboard-narrow');
    } finally {
      await close();
    }
  });
});
