// Journeys of reports made while the server cannot be reached, of the report form's map and
// position button, and of evidence uploads with progress, in Chromium against the sandbox.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  Accounts,
  recordDesktopNotifications,
  screenshot,
  shownNotifications,
  signIn,
  startHarness,
  throttleUploads,
  waitForHash,
} from './harness.mjs';

const SAVED = 'No connection — your report is saved and will be sent automatically.';
const SOS_SAVED = 'No connection — your SOS has not reached anyone yet. It is saved and will be sent automatically. If you can, call 999 or 112.';
const SIGN_OUT_QUESTION = '1 report is waiting to be sent. Sign out anyway? It will be sent the next time you sign in.';

async function waitUntil(check, what, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

async function openReportForm(page) {
  await page.locator('a.nav-entry[href="#/report"]').click();
  await page.getByRole('heading', { name: 'Report emergency' }).waitFor();
  await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
}

async function fillReport(page, title) {
  await page.getByLabel('Category').selectOption('fire');
  await page.getByLabel('Title (optional)').fill(title);
  await page.getByLabel('Description').fill('Smoke over the stalls.');
  await page.getByLabel('Latitude').fill('-1.2833');
  await page.getByLabel('Longitude').fill('36.8419');
}

// The browser's own confirmation dialogs, answered as the test says, with their texts kept.
function answerDialogs(page, accept) {
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    void (accept ? dialog.accept() : dialog.dismiss());
  });
  return asked;
}

async function openBrowserWithNotifications(harness) {
  const browser = await harness.openBrowser();
  await browser.context.grantPermissions(['notifications'], { origin: new URL(harness.pageUrl).origin });
  await recordDesktopNotifications(browser.page);
  return browser;
}

const storedWithTitle = (harness, title) => harness.sandbox.state.incidents.filter((incident) => incident.title === title);

describe('reports made while the server is down', { timeout: 300_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('waits, is listed as waiting, and is sent exactly once when the server is back', async () => {
    const { page, pageErrors, close } = await openBrowserWithNotifications(harness);
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await openReportForm(page);
      await fillReport(page, 'Market fire while offline');
      await harness.sandbox.pause();
      await page.getByRole('button', { name: 'Submit report' }).click();
      await page.getByText(SAVED).waitFor();
      await screenshot(page, 'report-saved-offline');

      await page.locator('a.nav-entry[href="#/incidents"]').click();
      const waitingCard = page.locator('.waiting-card', { hasText: 'Market fire while offline' });
      await waitingCard.getByText('Waiting to send').waitFor();
      await waitingCard.getByRole('button', { name: 'Cancel' }).waitFor();
      await screenshot(page, 'incidents-waiting');
      assert.equal(storedWithTitle(harness, 'Market fire while offline').length, 0);

      await harness.sandbox.resume();
      await waitingCard.waitFor({ state: 'detached', timeout: 20_000 });
      const [sent] = storedWithTitle(harness, 'Market fire while offline');
      assert.ok(sent, 'the report reached the server');
      await waitUntil(async () => (await shownNotifications(page)).some((shown) => shown.title === 'Report sent'), 'the desktop notification');
      assert.deepEqual((await shownNotifications(page)).filter((shown) => shown.title === 'Report sent'), [{ title: 'Report sent', body: sent.ref }]);
      // The list's failed load while the server was down stays until the list is opened anew.
      await page.locator('a.nav-entry[href="#/"]').click();
      await page.locator('a.nav-entry[href="#/incidents"]').click();
      await page.locator('.incident-card-title', { hasText: 'Market fire while offline' }).waitFor();
      // Nothing is sent twice, even after more triggers.
      await new Promise((done) => setTimeout(done, 3000));
      assert.equal(storedWithTitle(harness, 'Market fire while offline').length, 1);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('keeps a waiting SOS across a reload of the page and sends it once the session is restored', async () => {
    const { page, close } = await openBrowserWithNotifications(harness);
    try {
      answerDialogs(page, true);
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await openReportForm(page);
      await fillReport(page, 'ignored for an SOS');
      await page.getByLabel('Description').fill('SOS across a reload');
      await harness.sandbox.pause();
      await page.getByRole('button', { name: 'SOS' }).click();
      await page.getByText(SOS_SAVED).waitFor();

      // Reloaded while the server is still down: the session opens offline from what was known.
      await page.reload();
      await page.getByText(/^Offline — showing what was known at /).waitFor();
      await harness.sandbox.resume();
      await page.getByText(/^Offline — showing what was known at /).waitFor({ state: 'detached', timeout: 15_000 });
      const sos = () => harness.sandbox.state.incidents.filter((incident) => incident.description === 'SOS across a reload');
      await waitUntil(() => sos().length === 1, 'the SOS on the server');
      assert.equal(sos()[0].severity, 'critical');
      assert.equal(sos()[0].title, 'SOS emergency');
      await new Promise((done) => setTimeout(done, 3000));
      assert.equal(sos().length, 1);
    } finally {
      await harness.sandbox.resume();
      await close();
    }
  });

  it("is never sent by another account signed in on the same computer, and goes with its own", async () => {
    const { page, close } = await harness.openBrowser();
    try {
      const asked = answerDialogs(page, true);
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await openReportForm(page);
      await fillReport(page, 'Waits for Amina');
      await harness.sandbox.pause();
      await page.getByRole('button', { name: 'Submit report' }).click();
      await page.getByText(SAVED).waitFor();

      await page.getByRole('button', { name: 'Sign out' }).click();
      await waitForHash(page, '#/login');
      assert.deepEqual(asked, [SIGN_OUT_QUESTION]);
      await harness.sandbox.resume();
      await signIn(page, Accounts.dispatcher);
      await page.locator('a.nav-entry[href="#/incidents"]').click();
      await page.locator('.incident-card').first().waitFor();
      await new Promise((done) => setTimeout(done, 4000));
      assert.equal(await page.locator('.waiting-card').count(), 0);
      assert.equal(storedWithTitle(harness, 'Waits for Amina').length, 0);

      await page.getByRole('button', { name: 'Sign out' }).click();
      await waitForHash(page, '#/login');
      assert.equal(asked.length, 1, 'nothing of its own waits for the dispatcher');
      await signIn(page, Accounts.citizen);
      await waitUntil(() => storedWithTitle(harness, 'Waits for Amina').length === 1, 'the report sent by its own account');
    } finally {
      await harness.sandbox.resume();
      await close();
    }
  });
});

describe('where it happened', { timeout: 120_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('a click on the map fills both fields, and typed coordinates move the pin', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await openReportForm(page);
      const map = page.locator('.location-picker-map.leaflet-container');
      await map.waitFor();
      // The map screen's attribution and controls.
      assert.match(await page.locator('.location-picker .leaflet-bottom.leaflet-right .leaflet-control-attribution').innerText(), /© OpenStreetMap contributors/);
      await page.locator('.location-picker .leaflet-top.leaflet-left .leaflet-control-zoom-in').waitFor();
      assert.equal(await page.locator('.location-pin').count(), 0);
      // Its own base layer, under tiles that never come: Kenya's outline and the capital's name.
      assert.equal(await page.locator('.location-picker path.base-map-home').count(), 1);
      await page.locator('.location-picker .base-map-town:has([data-name="Nairobi"])').waitFor();
      await map.scrollIntoViewIfNeeded();
      const box = await map.boundingBox();
      const click = { x: box.x + box.width / 2, y: box.y + box.height / 3 };
      await page.mouse.click(click.x, click.y);
      const latitude = await page.getByLabel('Latitude').inputValue();
      const longitude = await page.getByLabel('Longitude').inputValue();
      assert.match(latitude, /^-?\d+\.\d{5}$/);
      assert.match(longitude, /^-?\d+\.\d{5}$/);
      // Somewhere in Kenya, around the first view's centre, and the pin where the click landed.
      assert.ok(Math.abs(Number(latitude) - -0.2864) < 5 && Math.abs(Number(longitude) - 36.8172) < 5, `${latitude}, ${longitude}`);
      await page.locator('.location-pin').waitFor();
      const pin = await page.locator('.location-pin').boundingBox();
      assert.ok(Math.abs(pin.x + pin.width / 2 - click.x) < 2 && Math.abs(pin.y + pin.height / 2 - click.y) < 2, JSON.stringify({ pin, click }));
      const pinBefore = await page.locator('.location-pin').boundingBox();
      await page.getByLabel('Latitude').fill('0.5');
      await page.waitForFunction((top) => document.querySelector('.location-pin').getBoundingClientRect().top !== top, pinBefore.y);
      await screenshot(page, 'report-map-pick');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('Use my location fills both fields from the engine, or says that there is no position', async () => {
    const { page, context, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await openReportForm(page);
      await page.getByRole('button', { name: 'Use my location' }).click();
      await page.getByText('Your location is not available on this computer.').waitFor();
      assert.equal(await page.getByLabel('Latitude').inputValue(), '');

      await context.grantPermissions(['geolocation'], { origin: new URL(harness.pageUrl).origin });
      await context.setGeolocation({ latitude: -0.0917, longitude: 34.768 });
      await page.getByRole('button', { name: 'Use my location' }).click();
      await page.waitForFunction(() => document.querySelector('#report-latitude').value === '-0.09170');
      assert.equal(await page.getByLabel('Longitude').inputValue(), '34.76800');
      assert.equal(await page.getByText('Your location is not available on this computer.').count(), 0);
    } finally {
      await close();
    }
  });
});

describe('evidence uploads', { timeout: 180_000 }, () => {
  let harness;
  let files;
  before(async () => {
    harness = await startHarness();
    files = await mkdtemp(join(tmpdir(), 'velmora-upload-'));
  });
  after(async () => {
    await harness?.close();
    if (files) await rm(files, { recursive: true, force: true });
  });

  it('a 100 MB file shows its progress and can be cancelled, leaving nothing behind; then goes through whole', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      const path = join(files, 'scene-video.mp4');
      await writeFile(path, Buffer.alloc(100 * 1024 * 1024, 3));
      const created = await fetch(`${harness.sandbox.url}/api/v1/incidents`, {
        method: 'POST',
        headers: { authorization: 'Bearer sandbox-token-citizen', 'content-type': 'application/json' },
        body: JSON.stringify({ category: 'fire', severity: 'high', title: 'Upload journey', description: '', lat: -1.3, lng: 36.8 }),
      }).then((reply) => reply.json());
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      await page.goto(`${harness.pageUrl}#/incidents/${encodeURIComponent(created.id)}`);
      await page.getByText('Evidence (0)').waitFor();

      // A slow uplink, so that the upload is seen under way.
      await throttleUploads(page, 10 * 1024 * 1024);

      const chooser = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Add file' }).click();
      await (await chooser).setFiles(path);
      const bar = page.getByRole('progressbar', { name: 'Upload progress' });
      await page.waitForFunction(() => Number(document.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow')) > 0);
      assert.match(await page.locator('.upload-progress-percent').textContent(), /^([1-9]|[1-9]\d)%$/);
      // The rest of the detail stays usable meanwhile.
      await page.getByRole('heading', { name: 'Timeline' }).click();
      await screenshot(page, 'incident-upload-progress');
      await page.locator('.upload-progress').getByRole('button', { name: 'Cancel' }).click();
      await bar.waitFor({ state: 'detached' });
      await new Promise((done) => setTimeout(done, 500));
      assert.equal(harness.sandbox.state.evidence.filter((item) => item.incidentId === created.id).length, 0);
      assert.equal(await page.getByRole('alert').count(), 0, 'a cancelled upload is no failure');

      await throttleUploads(page, null);
      const again = page.waitForEvent('filechooser');
      await page.getByRole('button', { name: 'Add file' }).click();
      await (await again).setFiles(path);
      await page.getByText('Evidence (1)').waitFor({ timeout: 60_000 });
      assert.match(await page.locator('.evidence-meta').textContent(), /· 102400 KB$/);
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});
