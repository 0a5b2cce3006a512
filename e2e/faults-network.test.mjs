// The API server stops in the middle of a session and comes back: every screen shows what it
// shows for a failed load (the engine's network failure as a message where the screen reports
// failures, its fixed empty view where it stays silent), none is blank or stuck loading, and
// after the server is back each screen works again on its next load.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, openSection, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const STEP_MS = 10_000;
const INCIDENT = { id: 'inc-0007', ref: 'VLM-24-0007', title: 'Warehouse fire in Industrial Area' };
const FIRE_BRIGADE = 'org-nbi-fire';

const content = (page) => page.locator('.app-content');

// Opens a location through the sidebar-less way a link would (the detail has no entry of its own).
async function openHash(page, hash) {
  await page.evaluate((target) => {
    window.location.hash = target;
  }, hash);
  await waitForHash(page, hash);
}

// The screen has settled: no loading placeholder, and its content is more than a bare title.
async function assertSettled(page, title) {
  await page.waitForFunction(() => document.querySelectorAll('.app-content .loading-state').length === 0, null, { timeout: STEP_MS });
  const text = (await content(page).innerText()).trim();
  assert.ok(text.startsWith(title), `the screen shows its title "${title}" (got: ${text.slice(0, 80)})`);
  assert.ok(text.length > title.length, `${title}: more than the title is shown`);
}

async function alertText(page) {
  const alert = content(page).locator('.error-state').first();
  await alert.waitFor({ timeout: STEP_MS });
  return (await alert.textContent()).trim();
}

// Waits until a circle has been drawn on the map's canvas.
async function circlesDrawn(page) {
  await page.waitForFunction(
    () => {
      const canvas = document.querySelector('.leaflet-overlay-pane canvas');
      if (!canvas || canvas.width === 0) return false;
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
      return false;
    },
    null,
    { timeout: STEP_MS },
  );
}

// The screens of a dispatcher (command views), each with what it shows while the server is down
// (given the engine's failure message) and what proves it works once the server is back.
const DISPATCHER_SCREENS = [
  {
    name: 'dashboard',
    open: (page) => openSection(page, 'Dashboard', '#/'),
    title: 'Dashboard',
    down: async (page, message) => {
      await content(page).locator('.dashboard-error').waitFor();
      assert.equal((await content(page).locator('.dashboard-error').textContent()).trim(), message);
    },
    up: async (page) => {
      await content(page).locator('.dashboard-counters').waitFor();
      assert.equal(await content(page).locator('.dashboard-error').count(), 0);
    },
  },
  {
    name: 'incidents',
    open: (page) => openSection(page, 'Incidents', '#/incidents'),
    title: 'Incidents',
    down: async (page, message) => assert.equal(await alertText(page), message),
    up: async (page) => content(page).locator('.incident-card', { hasText: INCIDENT.ref }).waitFor(),
  },
  {
    name: 'incident-detail',
    open: (page) => openHash(page, `#/incidents/${INCIDENT.id}`),
    title: '',
    down: async (page, message) => assert.equal(await alertText(page), message),
    up: async (page) => {
      await content(page).locator('.page-title', { hasText: INCIDENT.title }).waitFor();
      assert.equal(await content(page).locator('.error-state').count(), 0);
    },
  },
  {
    // The map stays silent about a failed load: tiles and controls, no circles, no message.
    name: 'map',
    open: (page) => openSection(page, 'Map', '#/map'),
    title: null,
    down: async (page) => {
      await content(page).locator('.leaflet-container .leaflet-control-zoom').waitFor();
      assert.equal(await content(page).locator('.error-state').count(), 0);
    },
    up: (page) => circlesDrawn(page),
  },
  {
    name: 'alerts',
    open: (page) => openSection(page, 'Alerts', '#/alerts'),
    title: 'Alerts',
    down: async (page, message) => assert.equal(await alertText(page), message),
    up: async (page) => content(page).locator('.alert-card').first().waitFor(),
  },
  {
    name: 'disasters',
    open: (page) => openSection(page, 'Disasters', '#/disasters'),
    title: 'Disasters',
    down: async (page, message) => assert.equal(await alertText(page), message),
    up: async (page) => {
      await content(page).locator('.disaster-summary').waitFor();
      await content(page).locator('.disaster-card').first().waitFor();
    },
  },
  {
    // The board was loaded before the server stopped: its last known queue stays, under the line
    // that says so.
    name: 'dispatch',
    open: (page) => openSection(page, 'Dispatch', '#/dispatch'),
    title: 'Dispatch',
    down: async (page) => {
      await content(page).getByText(/^Could not refresh — showing what was loaded at /).waitFor();
      await content(page).locator('.dispatch-card', { hasText: INCIDENT.ref }).waitFor();
    },
    up: async (page) => content(page).locator('.dispatch-card', { hasText: INCIDENT.ref }).waitFor(),
  },
  {
    // The application form's lists fail into their empty views, without a message.
    name: 'responder',
    open: (page) => openSection(page, 'Responder', '#/responder'),
    title: 'Responder',
    down: async (page) => {
      await content(page).getByText('No applications yet.').waitFor();
      assert.equal(await content(page).locator('#responder-organisation option').count(), 1);
    },
    up: async (page) => content(page).locator('#responder-organisation option').nth(1).waitFor({ state: 'attached' }),
  },
  {
    name: 'notifications',
    open: (page) => openSection(page, 'Notifications', '#/notifications'),
    title: 'Notifications',
    down: async (page, message) => assert.equal(await alertText(page), message),
    up: async (page) => content(page).locator('.notification-card').first().waitFor(),
  },
  {
    name: 'settings',
    open: (page) => openSection(page, 'Settings', '#/settings'),
    title: 'Account & security',
    down: async (page, message) => {
      assert.equal(await alertText(page), message);
      await content(page).getByText('No active sessions.').waitFor();
    },
    up: async (page) => {
      await content(page).getByRole('button', { name: 'Revoke' }).first().waitFor();
      assert.equal(await content(page).locator('.error-state').count(), 0);
    },
  },
];

describe('API server stops mid-session', { timeout: 300_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('every screen shows the failure and none is blank; each works again on its next load', async () => {
    const { sandbox } = harness;
    const dispatcher = await harness.openBrowser();
    const responder = await harness.openBrowser();
    try {
      const { context, page } = dispatcher;
      await context.route(/^https:\/\/[^/]*openstreetmap\.org\//, (route) => route.abort());
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.dispatcher);
      await responder.page.goto(harness.pageUrl);
      await signIn(responder.page, Accounts.responder);

      // Forms filled while the server answers, in tabs of the same session, to be sent while it is down.
      const reportTab = await context.newPage();
      await reportTab.goto(`${harness.pageUrl}#/report`);
      await reportTab.locator('#report-category option').nth(1).waitFor({ state: 'attached' });
      await reportTab.locator('#report-category').selectOption('fire');
      await reportTab.locator('#report-description').fill('Smoke from a roof');
      await reportTab.locator('#report-latitude').fill('-1.2864');
      await reportTab.locator('#report-longitude').fill('36.8172');

      const dispatchTab = await context.newPage();
      await dispatchTab.goto(`${harness.pageUrl}#/dispatch`);
      const row = dispatchTab.locator('.dispatch-card', { hasText: INCIDENT.ref });
      await row.getByRole('button', { name: 'Assign' }).click();
      await row.locator(`option[value="${FIRE_BRIGADE}"]`).waitFor({ state: 'attached' });
      await row.getByRole('combobox', { name: 'Organisation' }).selectOption(FIRE_BRIGADE);

      const applyTab = await context.newPage();
      await applyTab.goto(`${harness.pageUrl}#/responder`);
      await applyTab.locator('#responder-organisation option').nth(1).waitFor({ state: 'attached' });
      await applyTab.locator('#responder-organisation').selectOption({ index: 1 });
      await applyTab.locator('#responder-category').selectOption({ index: 1 });

      await sandbox.pause();
      // A request that finds no server is said in the app's own words, never the engine's.
      const engineWords = await page.evaluate(
        (url) => fetch(url).then(() => 'answered', (error) => error.message),
        `${sandbox.url}/api/v1/me`,
      );
      assert.notEqual(engineWords, 'answered');
      const message = 'No connection — check the network and try again.';
      assert.notEqual(engineWords, message);

      // A report sent into the void waits to be sent on its own; other actions report the failure
      // where the user acted.
      await reportTab.getByRole('button', { name: 'Submit report' }).click();
      await reportTab.getByText('No connection — your report is saved and will be sent automatically.').waitFor();
      assert.equal(await reportTab.locator('.report-error').count(), 0);
      await screenshot(reportTab, 'faults-network-report');

      await row.getByRole('button', { name: 'Dispatch' }).click();
      assert.equal(await alertText(dispatchTab), message);
      assert.equal(await row.getByRole('combobox', { name: 'Organisation' }).inputValue(), FIRE_BRIGADE);

      await applyTab.getByRole('button', { name: 'Submit application' }).click();
      await applyTab.locator('.responder-message.text-danger').waitFor();
      assert.equal((await applyTab.locator('.responder-message').textContent()).trim(), message);

      for (const screen of DISPATCHER_SCREENS) {
        // Each screen is entered afresh (the dashboard was already open before the server stopped).
        await openSection(page, 'Report', '#/report');
        await screen.open(page);
        await screen.down(page, message);
        if (screen.title !== null) await assertSettled(page, screen.title);
        await screenshot(page, `faults-network-${screen.name}-down`);
      }
      // A responder's own assignments report the failure.
      await openSection(responder.page, 'Dispatch', '#/dispatch');
      assert.equal(await alertText(responder.page), message);
      await assertSettled(responder.page, 'Dispatch');

      await sandbox.resume();

      for (const screen of DISPATCHER_SCREENS) {
        // The next load: leave the screen and come back.
        await openSection(page, 'Report', '#/report');
        await screen.open(page);
        await screen.up(page);
        if (screen.title !== null) await assertSettled(page, screen.title);
      }
      await openSection(responder.page, 'Alerts', '#/alerts');
      await openSection(responder.page, 'Dispatch', '#/dispatch');
      await responder.page.locator('.assignment-card').first().waitFor();
      assert.equal(await responder.page.locator('.error-state').count(), 0);

      // The waiting report went by itself, once, although four windows of the session share it;
      // the other forms kept their input: sending again now goes through.
      const roofReports = () => sandbox.state.incidents.filter((incident) => incident.description === 'Smoke from a roof');
      const sentBy = Date.now() + 15_000;
      while (roofReports().length === 0 && Date.now() < sentBy) await new Promise((done) => setTimeout(done, 100));
      await new Promise((done) => setTimeout(done, 2000));
      assert.equal(roofReports().length, 1);
      await row.getByRole('button', { name: 'Dispatch' }).click();
      await row.waitFor({ state: 'detached' });
      assert.equal(sandbox.state.assignments.some((a) => a.incidentId === INCIDENT.id && a.organizationId === FIRE_BRIGADE), true);
      await applyTab.getByRole('button', { name: 'Submit application' }).click();
      await applyTab.getByText('Application submitted for review.').waitFor();

      assert.deepEqual(dispatcher.pageErrors, []);
      assert.deepEqual(responder.pageErrors, []);
    } finally {
      await sandbox.resume();
      await dispatcher.close();
      await responder.close();
    }
  });
});
