// Journeys through the incident map in Chromium, against the sandbox. Tiles cannot be fetched on
// this machine: their requests are recorded and refused, and the circles are read off the map's canvas.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const INITIAL = { lat: -0.2864, lng: 36.8172, zoom: 6 };
const TILE_REQUEST = /^https:\/\/([abc])\.tile\.openstreetmap\.org\/(\d+)\/(\d+)\/(\d+)\.png$/;

// Incidents added to the sandbox for this journey, each alone on its part of the map.
const EXTRA = [
  { ref: 'VLM-E2E-MARKUP', title: '<img src=x onerror="window.__injected=1"> <b>Tanker</b> & fire', severity: 'high', lat: 1.2, lng: 39.3 },
  { ref: 'VLM-E2E-TEXT', title: 'Coordinates sent as text', severity: 'low', lat: '-2.6', lng: '35.2' },
  { ref: 'VLM-E2E-EXTREME', title: 'Severity the palette lacks', severity: 'extreme', lat: 2.4, lng: 35.9 },
  // A blank latitude must not be read as 0: nothing may appear on the equator at 35° E.
  { ref: 'VLM-E2E-BLANK', title: 'Blank latitude', severity: 'critical', lat: '', lng: '35.0' },
  { ref: 'VLM-E2E-NONSENSE', title: 'Latitude that is not a number', severity: 'critical', lat: 'north', lng: 35.0 },
];

function addIncidents(state) {
  const now = Date.now();
  EXTRA.forEach((extra, index) =>
    state.incidents.push({
      id: `inc-e2e-${index}`,
      categorySlug: 'fire',
      status: 'received',
      description: 'Added by the map journey.',
      reporterId: state.incidents[0].reporterId,
      createdAt: new Date(now - index * 1000).toISOString(),
      updates: [],
      ...extra,
    }),
  );
}

// Reads the canvas of the map at the centre of each coordinate, for the map's initial centre and
// zoom: [red, green, blue, alpha], or null when the point lies outside the canvas.
function pixelsAt(page, points) {
  return page.evaluate(
    ({ points, initial }) => {
      const project = (lat, lng, zoom) => {
        const size = 256 * 2 ** zoom;
        const sin = Math.sin((lat * Math.PI) / 180);
        return { x: ((lng + 180) / 360) * size, y: (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI)) * size };
      };
      const container = document.querySelector('.leaflet-container');
      const canvas = container.querySelector('.leaflet-overlay-pane canvas');
      const box = container.getBoundingClientRect();
      const canvasBox = canvas.getBoundingClientRect();
      const centre = project(initial.lat, initial.lng, initial.zoom);
      const originX = Math.round(centre.x - box.width / 2);
      const originY = Math.round(centre.y - box.height / 2);
      const ctx = canvas.getContext('2d');
      return points.map(([lat, lng]) => {
        const p = project(Number(lat), Number(lng), initial.zoom);
        const clientX = box.left + Math.round(p.x) - originX;
        const clientY = box.top + Math.round(p.y) - originY;
        const x = Math.round((clientX - canvasBox.left) * (canvas.width / canvasBox.width));
        const y = Math.round((clientY - canvasBox.top) * (canvas.height / canvasBox.height));
        if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return null;
        return { pixel: [...ctx.getImageData(x, y, 1, 1).data], client: { x: clientX, y: clientY } };
      });
    },
    { points, initial: INITIAL },
  );
}

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
// The centre of a lone circle is its fill: the colour at 70% opacity.
function assertFill(pixel, hex, what) {
  const [r, g, b, a] = pixel;
  assert.ok(Math.abs(a - 0.7 * 255) <= 2, `${what}: alpha ${a}`);
  rgb(hex).forEach((channel, i) => assert.ok(Math.abs([r, g, b][i] - channel) <= 2, `${what}: ${pixel} is not ${hex}`));
}

async function openMap(harness, account) {
  const browser = await harness.openBrowser();
  const tiles = [];
  await browser.context.route(/^https:\/\/[^/]*openstreetmap\.org\//, (route) => {
    tiles.push(route.request().url());
    return route.abort();
  });
  const listReplies = [];
  browser.page.on('response', (response) => {
    if (response.url().includes('/command-center/incidents')) listReplies.push(response.status());
  });
  await browser.page.goto(harness.pageUrl);
  await signIn(browser.page, account);
  await browser.page.locator('.nav-entry', { hasText: 'Map' }).click();
  await waitForHash(browser.page, '#/map');
  await browser.page.locator('.leaflet-container').waitFor();
  return { ...browser, tiles, listReplies };
}

// Whether the map's canvas shows anything, as seen on screen: the map differs with the canvas
// hidden. (WebKitGTK reads this canvas back empty through one getImageData over all of it, though
// it shows the circles and reads them back one pixel at a time.)
async function canvasShows(page) {
  if ((await page.locator('.leaflet-overlay-pane canvas').count()) === 0) return false;
  const map = page.locator('.leaflet-container');
  const canvasShown = (shown) =>
    page.evaluate((visibility) => (document.querySelector('.leaflet-overlay-pane canvas').style.visibility = visibility), shown ? '' : 'hidden');
  const withCanvas = await map.screenshot();
  await canvasShown(false);
  const without = await map.screenshot();
  await canvasShown(true);
  return !withCanvas.equals(without);
}

// Waits until some circle has been drawn on the map's canvas.
async function circlesDrawn(page) {
  const deadline = Date.now() + 10_000;
  while (!(await canvasShows(page))) {
    if (Date.now() > deadline) throw new Error('no circle was drawn');
    await new Promise((done) => setTimeout(done, 100));
  }
}

// WebKitGTK runs these journeys several times slower than Chromium (its screenshots, one per look).
describe('incident map', { timeout: 480_000 }, () => {
  let harness;
  let seeded;
  before(async () => {
    harness = await startHarness();
    seeded = harness.sandbox.state.incidents.map(({ ref, lat, lng, severity }) => ({ ref, lat, lng, severity }));
    addIncidents(harness.sandbox.state);
  });
  after(async () => {
    await harness?.close();
  });

  it('shows every incident as a circle in its severity colour, with tiles from the a/b/c hosts', async () => {
    const { page, pageErrors, tiles, close } = await openMap(harness, Accounts.dispatcher);
    try {
      // The map fills the content area, with no header and no padding.
      const [map, content] = await Promise.all(
        ['.map-screen', '.app-content'].map((selector) => page.locator(selector).evaluate((el) => el.getBoundingClientRect().toJSON())),
      );
      assert.deepEqual([map.x, map.y, map.width, map.height], [content.x, content.y, content.width, content.height]);
      assert.ok(map.height >= 0.7 * 800);
      assert.equal(await page.locator('.page-header').count(), 0);

      await circlesDrawn(page);
      const seen = await pixelsAt(page, seeded.map(({ lat, lng }) => [lat, lng]));
      seeded.forEach(({ ref }, i) => assert.ok(seen[i] && seen[i].pixel[3] > 0, `${ref} has a circle`));

      const [markup, text, extreme] = await pixelsAt(page, EXTRA.slice(0, 3).map(({ lat, lng }) => [lat, lng]));
      assertFill(markup.pixel, '#EF4444', 'high');
      assertFill(text.pixel, '#3B82F6', 'coordinates as text');
      assertFill(extreme.pixel, '#64748B', 'unknown severity');
      const [equator, ocean] = await pixelsAt(page, [[0, 35], [-8, 45]]);
      assert.equal(equator.pixel[3], 0, 'incidents without a usable latitude are left off, not put at 0');
      assert.equal(ocean.pixel[3], 0, 'nothing is drawn far from every incident');

      // Controls: zoom in the top left, attribution in the bottom right.
      assert.equal(await page.locator('.leaflet-top.leaflet-left .leaflet-control-zoom').count(), 1);
      assert.match(await page.locator('.leaflet-bottom.leaflet-right .leaflet-control-attribution').innerText(), /© OpenStreetMap contributors/);

      assert.ok(tiles.length > 0, 'tiles were asked for');
      for (const url of tiles) {
        const [, host, zoom, x, y] = url.match(TILE_REQUEST) ?? assert.fail(`unexpected tile address ${url}`);
        assert.equal(zoom, String(INITIAL.zoom));
        assert.equal(host, 'abc'[Math.abs(Number(x) + Number(y)) % 3], url);
      }
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('opens a popup with the reference in bold and the title as plain text', async () => {
    const { page, pageErrors, close } = await openMap(harness, Accounts.dispatcher);
    try {
      await circlesDrawn(page);
      const [markup] = await pixelsAt(page, [[EXTRA[0].lat, EXTRA[0].lng]]);
      await page.mouse.click(markup.client.x, markup.client.y);
      const popup = page.locator('.leaflet-popup-content');
      await popup.waitFor();
      assert.equal(await popup.locator('strong').textContent(), 'VLM-E2E-MARKUP');
      assert.equal((await popup.innerText()).trim(), `VLM-E2E-MARKUP\n${EXTRA[0].title}`);
      assert.equal(await popup.locator('img, b').count(), 0);
      assert.equal(await page.evaluate(() => window.__injected), undefined);
      await screenshot(page, 'map-popup');

      // An incident without a title shows its category on the popup's second line.
      const untitled = seeded.find(({ ref }) => ref === 'VLM-24-0028');
      const [spot] = await pixelsAt(page, [[untitled.lat, untitled.lng]]);
      await page.mouse.click(spot.client.x, spot.client.y);
      await page.waitForFunction(() => document.querySelector('.leaflet-popup-content strong')?.textContent === 'VLM-24-0028');
      assert.equal((await popup.innerText()).trim(), 'VLM-24-0028\nmedical');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('zooms in no further than level 19, and starts again at the initial view when reopened', async () => {
    const { page, tiles, close } = await openMap(harness, Accounts.dispatcher);
    try {
      const zoomIn = page.locator('.leaflet-control-zoom-in');
      for (let clicks = 0; clicks < 20 && !(await zoomIn.getAttribute('class')).includes('leaflet-disabled'); clicks += 1) {
        await zoomIn.click();
        await page.waitForTimeout(300);
      }
      assert.match(await zoomIn.getAttribute('class'), /leaflet-disabled/);
      // The last level's tiles are asked for once its zoom has settled.
      const deepest = () => Math.max(...tiles.map((url) => Number(url.match(TILE_REQUEST)[2])));
      for (let waited = 0; deepest() < 19 && waited < 100; waited += 1) await page.waitForTimeout(100);
      assert.equal(deepest(), 19);

      await page.locator('.nav-entry', { hasText: 'Alerts' }).click();
      await waitForHash(page, '#/alerts');
      assert.equal(await page.locator('.leaflet-container').count(), 0, 'the map is gone with the screen');
      tiles.length = 0;
      await page.locator('.nav-entry', { hasText: 'Map' }).click();
      await circlesDrawn(page);
      assert.ok(tiles.length > 0 && tiles.every((url) => url.match(TILE_REQUEST)[2] === '6'));
      const [markup] = await pixelsAt(page, [[EXTRA[0].lat, EXTRA[0].lng]]);
      assertFill(markup.pixel, '#EF4444', 'circle at the initial view');
    } finally {
      await close();
    }
  });

  it('leaves the attribution link an ordinary link that navigates away', async () => {
    const { page, context, close } = await openMap(harness, Accounts.dispatcher);
    try {
      await context.route('https://leafletjs.com/**', (route) =>
        route.fulfill({ status: 200, contentType: 'text/html', body: '<title>Leaflet</title>' }),
      );
      const link = page.locator('.leaflet-control-attribution a').first();
      assert.equal(await link.getAttribute('href'), 'https://leafletjs.com');
      assert.equal(await link.getAttribute('target'), null);
      await Promise.all([page.waitForURL('https://leafletjs.com/**'), link.click()]);
    } finally {
      await close();
    }
  });

  it('draws Kenya, its neighbours and the main towns beneath the circles when no tile arrives, in both themes', async () => {
    const { page, pageErrors, tiles, close } = await openMap(harness, Accounts.dispatcher);
    try {
      await circlesDrawn(page);
      for (let waited = 0; tiles.length === 0 && waited < 100; waited += 1) await page.waitForTimeout(100);
      assert.ok(tiles.length > 0, 'tiles were asked for, and refused');
      assert.equal(await page.locator('.leaflet-tile-loaded').count(), 0);
      // Six countries as shapes, Kenya's with the firmer border, under the tile pane and the circles.
      assert.equal(await page.locator('.leaflet-pane path.base-map-land').count(), 6);
      assert.equal(await page.locator('path.base-map-home').count(), 1);
      const order = await page.evaluate(() => {
        const zIndex = (selector) => Number(getComputedStyle(document.querySelector(selector)).zIndex);
        const base = document.querySelector('path.base-map-home').closest('.leaflet-pane');
        return { base: Number(getComputedStyle(base).zIndex), tiles: zIndex('.leaflet-tile-pane'), circles: zIndex('.leaflet-overlay-pane') };
      });
      assert.ok(order.base < order.tiles && order.tiles < order.circles, JSON.stringify(order));
      // Kenya's outline covers the initial view's centre, and its towns are named on screen.
      const home = await page.locator('path.base-map-home').evaluate((path) => path.getBoundingClientRect().toJSON());
      const map = await page.locator('.map-screen').evaluate((el) => el.getBoundingClientRect().toJSON());
      const middle = { x: map.x + map.width / 2, y: map.y + map.height / 2 };
      assert.ok(home.left < middle.x && middle.x < home.right && home.top < middle.y && middle.y < home.bottom, 'Kenya lies at the centre');
      for (const town of ['Nairobi', 'Mombasa', 'Kisumu', 'Nakuru', 'Eldoret', 'Garissa', 'Lodwar']) {
        const label = page.locator(`.base-map-town:has([data-name="${town}"])`);
        assert.ok(await label.isVisible(), `${town} is labelled`);
        const box = await label.boundingBox();
        assert.ok(box.x >= map.x && box.x + box.width <= map.x + map.width, `${town} is in view`);
      }
      // The labels paint in the theme's text colour: dark on light, light on dark.
      const lightness = () =>
        page.locator('.base-map-town:has([data-name="Nairobi"])').evaluate((label) => {
          const [r, g, b] = getComputedStyle(label).color.match(/\d+/g).map(Number);
          return (r + g + b) / 3;
        });
      assert.ok((await lightness()) < 80);
      await screenshot(page, 'map-without-tiles');
      await page.locator('.sidebar').getByRole('button', { name: 'Switch to dark theme' }).click();
      await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
      assert.ok((await lightness()) > 170);
      await screenshot(page, 'map-without-tiles-dark');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it('shows a citizen, whom the server refuses the list, the map without circles or message', async () => {
    const { page, pageErrors, listReplies, close } = await openMap(harness, Accounts.citizen);
    try {
      for (let waited = 0; listReplies.length === 0 && waited < 100; waited += 1) await page.waitForTimeout(50);
      assert.deepEqual(listReplies, [403]);
      await page.waitForTimeout(300);
      // Leaflet adds its canvas with the first circle; an empty one would do as well.
      assert.equal(await canvasShows(page), false);
      assert.equal(await page.locator('.leaflet-control-zoom').count(), 1);
      assert.equal(await page.locator('[role="alert"], .error-state').count(), 0);
      await screenshot(page, 'map-citizen');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });
});
