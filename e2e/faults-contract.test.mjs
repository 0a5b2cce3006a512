// Replies outside the contract on every screen: missing members, wrong types, an array where an
// object belongs, null where a list belongs. The sandbox stays correct; the broken replies are
// served by intercepting the page's requests. Each screen must show an error message (or, where
// the screen stays silent about a failed load, its failure view) — never a blank window — the
// sidebar must stay usable, and leaving the screen and coming back with a sound reply must work.
// Where a broken reply names its failure view, that exact view is required: the screen's own
// failed-load path, not the frame's catch-all error.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, startHarness, waitForHash } from './harness.mjs';

const STEP_MS = 10_000;
const INCIDENT = { id: 'inc-0007', ref: 'VLM-24-0007', title: 'Warehouse fire in Industrial Area' };

// One record whose every member the screens read has a type it must not have.
const WRONG_RECORD = {
  id: { nested: true }, ref: ['VLM'], title: { text: 'x' }, categorySlug: 12, severity: { level: 1 }, status: ['open'],
  description: { text: 'x' }, lat: { deg: 1 }, lng: [36], createdAt: { when: 'now' }, updates: 'none',
  fileName: { name: 'a' }, sha256: 7, sizeBytes: 'big', category: { slug: 'x' }, body: { text: 'b' }, instructions: [1],
  name: { text: 'n' }, type: { t: 1 }, areaName: [2], incident: 'inc', organization: 5, organizationName: { n: 1 },
  state: { s: 1 }, applicant: 'someone', userAgent: { ua: 1 }, platform: [1], lastSeenAt: { t: 1 },
  activeEmergencies: { n: 1 }, unassignedIncidents: [1], dispatchesInProgress: { n: 2 }, resolvedToday: { n: 3 },
  activeDisasters: { n: 1 }, affectedEstimate: [1], byType: 'flood',
};

// The broken replies for each kind of sound reply: a record, a list, or a page ({ items }).
const VARIANTS = {
  object: [
    ['missing members', {}],
    ['wrong types', WRONG_RECORD],
    ['an array where an object belongs', [1, 2]],
    ['null where the record belongs', null],
  ],
  list: [
    ['missing members', [{}]],
    ['wrong types', [WRONG_RECORD]],
    ['an object where a list belongs', { items: [] }],
    ['null where a list belongs', null],
  ],
  page: [
    ['missing members', {}],
    ['wrong types', { items: 'text', page: 'one' }],
    ['an array where an object belongs', [WRONG_RECORD]],
    ['null where a list belongs', { items: null }],
  ],
};

const API = '/api/v1';
const content = (page) => page.locator('.app-content');
const ERROR = '.error-state, [role="alert"], .dashboard-error, .responder-message.text-danger';
const UNREADABLE_REPLY = 'The server sent a reply that could not be read.';
// A list that could read only some of its records shows those and says how many it left out.
const LEFT_OUT = '.left-out-notice';

const optionTexts = (select) => select.locator('option').allInnerTexts();

// No message anywhere in the content: the load failed silently.
async function noMessage(page) {
  assert.equal(await content(page).locator(ERROR).count(), 0, 'no error message');
}

// The failed-load views of the screens that take one, each checked once the broken reply is handled;
// each names what it found.
const Failed = {
  dispatchBoard: async (page) => {
    await content(page).getByText('No incidents to dispatch').waitFor();
    assert.equal(await content(page).locator('.dispatch-card').count(), 0, 'no incident rows');
    await noMessage(page);
    return '"No incidents to dispatch", no message';
  },
  eligibleOrganisations: async (page) => {
    assert.deepEqual(await optionTexts(content(page).locator('.dispatch-choice')), ['Select organisation…']);
    assert.equal(await content(page).getByRole('button', { name: 'Dispatch', exact: true }).isDisabled(), true);
    await noMessage(page);
    return 'only "Select organisation…", Dispatch disabled, no message';
  },
  responderOrganisations: async (page) => {
    assert.deepEqual(await optionTexts(content(page).locator('#responder-organisation')), ['Select organisation…']);
    await content(page).locator('.responder-application').first().waitFor();
    await noMessage(page);
    return 'only "Select organisation…", my applications listed, no message';
  },
  myApplications: async (page) => {
    await content(page).getByText('No applications yet.').waitFor();
    // The organisations come from their own, sound load.
    await content(page).locator('#responder-organisation option').nth(1).waitFor({ state: 'attached' });
    await noMessage(page);
    return '"No applications yet.", organisations offered, no message';
  },
  review: async (page) => {
    await content(page).getByText('No applications to review').waitFor();
    assert.equal(await content(page).locator('.review-card').count(), 0, 'no application cards');
    await noMessage(page);
    return '"No applications to review", no message';
  },
  notifications: async (page) => {
    await content(page).locator('.error-state').waitFor();
    assert.equal((await content(page).locator('.error-state').innerText()).trim(), UNREADABLE_REPLY);
    assert.equal(await content(page).locator('.notification-card').count(), 0, 'no notification cards');
    assert.equal(await content(page).getByRole('button', { name: 'Mark all read' }).isEnabled(), true);
    return UNREADABLE_REPLY;
  },
  reportCategories: async (page) => {
    assert.deepEqual(await optionTexts(content(page).locator('#report-category')), ['Select category…']);
    await noMessage(page);
    return 'only "Select category…", no message';
  },
};

// Each screen: who sees it, where it lives, which replies are broken (path pattern, kind and, where
// the screen has one, its failed-load view), what opens the load when the screen alone does not,
// its failure view when it stays silent about a failed load, and what proves a sound load.
const SCREENS = [
  {
    name: 'dashboard', account: 'dispatcher', label: 'Dashboard', hash: '#/',
    broken: [[/\/command-center\/dashboard$/, 'object']],
    sound: (page) => content(page).locator('.dashboard-counters').waitFor(),
  },
  {
    name: 'incidents (command)', account: 'dispatcher', label: 'Incidents', hash: '#/incidents',
    broken: [[/\/command-center\/incidents$/, 'page']],
    sound: (page) => content(page).locator('.incident-card').first().waitFor(),
  },
  {
    name: 'incidents (own)', account: 'citizen', label: 'Incidents', hash: '#/incidents',
    broken: [[/\/incidents\/mine$/, 'list']],
    sound: (page) => content(page).locator('.incident-card').first().waitFor(),
  },
  {
    name: 'incident detail', account: 'dispatcher', hash: `#/incidents/${INCIDENT.id}`,
    broken: [[new RegExp(`/incidents/${INCIDENT.id}$`), 'object'], [new RegExp(`/incidents/${INCIDENT.id}/evidence$`), 'list']],
    sound: (page) => content(page).locator('.page-title', { hasText: INCIDENT.title }).waitFor(),
  },
  {
    // Categories that cannot be read leave only "Select category…", as a failed load does.
    name: 'report', account: 'dispatcher', label: 'Report', hash: '#/report',
    broken: [[/\/reference\/categories$/, 'list', Failed.reportCategories]],
    sound: (page) => content(page).locator('#report-category option[value="fire"]').waitFor({ state: 'attached' }),
  },
  {
    name: 'map', account: 'dispatcher', label: 'Map', hash: '#/map',
    broken: [[/\/command-center\/incidents$/, 'page']],
    silent: (page) => content(page).locator('.leaflet-container .leaflet-control-zoom'),
    sound: (page) => content(page).locator('.leaflet-container').waitFor(),
  },
  {
    name: 'alerts', account: 'dispatcher', label: 'Alerts', hash: '#/alerts',
    broken: [[/\/alerts\/active$/, 'list']],
    sound: (page) => content(page).locator('.alert-card').first().waitFor(),
  },
  {
    name: 'disasters (events)', account: 'dispatcher', label: 'Disasters', hash: '#/disasters',
    broken: [[/\/disasters$/, 'list']],
    sound: (page) => content(page).locator('.disaster-card').first().waitFor(),
  },
  {
    name: 'disasters (summary)', account: 'dispatcher', label: 'Disasters', hash: '#/disasters',
    broken: [[/\/disasters\/dashboard$/, 'object']],
    // A summary reply without a body is the server's way of sending none: the events still show.
    accepted: {
      'null where the record belongs': async (page) => {
        await content(page).locator('.disaster-card').first().waitFor();
        assert.equal(await content(page).locator('.disaster-summary').count(), 0);
      },
    },
    sound: (page) => content(page).locator('.disaster-summary').waitFor(),
  },
  {
    name: 'dispatch board', account: 'dispatcher', label: 'Dispatch', hash: '#/dispatch',
    broken: [[/\/command-center\/incidents\?status=verified$/, 'page', Failed.dispatchBoard]],
    sound: (page) => content(page).locator('.dispatch-card').first().waitFor(),
  },
  {
    name: 'dispatch board (eligible organisations)', account: 'dispatcher', label: 'Dispatch', hash: '#/dispatch',
    broken: [[/\/incidents\/[^/]+\/eligible-organizations$/, 'list', Failed.eligibleOrganisations]],
    // The organisations are asked for when a row's panel opens.
    prepare: (page) => content(page).locator('.dispatch-card').first().getByRole('button', { name: 'Assign' }).click(),
    sound: (page) => content(page).locator('.dispatch-choice option').nth(1).waitFor({ state: 'attached' }),
  },
  {
    name: 'assignments', account: 'responder', label: 'Dispatch', hash: '#/dispatch',
    broken: [[/\/assignments\/mine$/, 'list']],
    sound: (page) => content(page).locator('.assignment-card').first().waitFor(),
  },
  {
    name: 'responder form', account: 'citizen', label: 'Responder', hash: '#/responder',
    broken: [[/\/orgs$/, 'page', Failed.responderOrganisations], [/\/responder\/applications\/mine$/, 'list', Failed.myApplications]],
    sound: (page) => content(page).locator('.responder-application').first().waitFor(),
  },
  {
    name: 'responder review', account: 'agencyAdmin', label: 'Responder', hash: '#/responder',
    broken: [[/\/responder\/applications$/, 'page', Failed.review]],
    sound: (page) => content(page).locator('.review-card').first().waitFor(),
  },
  {
    name: 'notifications', account: 'dispatcher', label: 'Notifications', hash: '#/notifications',
    broken: [[/\/notifications\?page=1$/, 'page', Failed.notifications]],
    sound: (page) => content(page).locator('.notification-card').first().waitFor(),
  },
  {
    name: 'settings', account: 'dispatcher', label: 'Settings', hash: '#/settings',
    broken: [[/\/users\/me\/devices$/, 'list'], [/\/users\/me\/sessions$/, 'list']],
    sound: (page) => content(page).getByRole('button', { name: 'Revoke' }).first().waitFor(),
  },
];

async function openScreen(page, screen) {
  if (screen.label) await page.locator('.nav-entry', { hasText: screen.label }).first().click();
  else await page.evaluate((hash) => (window.location.hash = hash), screen.hash);
  await waitForHash(page, screen.hash);
}

// Another screen through the sidebar: the frame still works around the broken one.
async function leave(page, screen) {
  const away = screen.label === 'Alerts' ? { label: 'Settings', hash: '#/settings' } : { label: 'Alerts', hash: '#/alerts' };
  await page.locator('.nav-entry', { hasText: away.label }).first().click();
  await waitForHash(page, away.hash);
  await content(page).locator('.page-title').waitFor();
}

// Any error message, the line of a list that left records out, or the screen's silent failure view,
// whichever comes first.
async function anyFailureView(page, screen) {
  await page.waitForFunction(
    (selector) => document.querySelector('.app-content')?.querySelector(selector) !== null || document.querySelectorAll('.app-content .loading-state').length === 0,
    ERROR,
    { timeout: STEP_MS },
  );
  const deadline = Date.now() + STEP_MS;
  let error = 0;
  let silent = 0;
  while (Date.now() < deadline) {
    error = await content(page).locator(ERROR).count();
    if (error > 0) break;
    if ((await content(page).locator(LEFT_OUT).count()) > 0) return (await content(page).locator(LEFT_OUT).first().innerText()).trim();
    silent = screen.silent ? await screen.silent(page).count() : 0;
    if (silent > 0) break;
    await page.waitForTimeout(50);
  }
  assert.ok(error > 0 || silent > 0, 'an error message, the left-out line, or the silent failure view, is shown');
  return error > 0 ? (await content(page).locator(ERROR).first().innerText()).trim() : '(failure view)';
}

// The broken reply has been served and the page has had time to read it and draw the outcome:
// a silent failure view can look like the view before the reply, so it is judged only after.
async function replyHandled(page, served) {
  let timer;
  const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error('the broken reply was never asked for')), STEP_MS)));
  try {
    await Promise.race([served, late]);
  } finally {
    clearTimeout(timer);
  }
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 150)));
}

// What the screen shows with the broken reply: its own failed-load view where it has one, otherwise
// an error message or its silent failure view; never an empty content area, never a placeholder
// that stays.
async function judge(page, screen, failed, served) {
  let shown;
  if (failed) {
    await replyHandled(page, served);
    shown = await failed(page);
  } else {
    shown = await anyFailureView(page, screen);
  }
  assert.equal(await content(page).locator('.loading-state').count(), 0, 'no placeholder left loading');
  const text = (await content(page).innerText()).trim();
  assert.ok(text.length > 0, 'the content area is not blank');
  assert.equal(await page.locator('.app-frame .sidebar .nav-entry').count(), 10, 'the sidebar is there');
  return shown;
}

describe('replies outside the contract', { timeout: 600_000 }, () => {
  let harness;
  const browsers = {};
  before(async () => {
    harness = await startHarness();
    for (const account of new Set(SCREENS.map((s) => s.account))) {
      const browser = await harness.openBrowser();
      await browser.context.route(/^https:\/\/[^/]*openstreetmap\.org\//, (route) => route.abort());
      await browser.page.goto(harness.pageUrl);
      await signIn(browser.page, Accounts[account]);
      browsers[account] = browser;
    }
  });
  after(async () => {
    for (const browser of Object.values(browsers)) await browser.close();
    await harness?.close();
  });

  for (const screen of SCREENS) {
    it(`${screen.name}: an error, never a blank window; the sidebar works and coming back works`, async (t) => {
      const { page, pageErrors } = browsers[screen.account];
      for (const [pattern, kind, failed] of screen.broken) {
        for (const [variant, body] of VARIANTS[kind]) {
          const matcher = (url) => url.pathname.startsWith(API) && pattern.test(url.pathname.slice(API.length) + url.search);
          let markServed;
          const served = new Promise((resolve) => (markServed = resolve));
          const serve = async (route) => {
            if (route.request().method() !== 'GET') return route.fallback();
            await route.fulfill({ status: 200, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' }, body: JSON.stringify(body) });
            markServed();
          };
          await page.route(matcher, serve);
          try {
            await leave(page, screen);
            await openScreen(page, screen);
            await screen.prepare?.(page);
            const accepted = screen.accepted?.[variant];
            const shown = accepted ? (await accepted(page), '(as sent: no summary)') : await judge(page, screen, failed, served);
            t.diagnostic(`${pattern.source} ${variant}: ${shown}`);
            await screenshot(page, `faults-contract-${screen.name.replace(/\W+/g, '-')}-${kind}-${variant.replace(/\W+/g, '-')}`);
            await leave(page, screen);
          } finally {
            await page.unroute(matcher, serve);
          }
          await openScreen(page, screen);
          await screen.prepare?.(page);
          await screen.sound(page);
          assert.equal(await content(page).locator('.error-state').count(), 0, `${variant}: a sound reply shows no error`);
        }
      }
      assert.deepEqual(pageErrors.map(String), []);
    });
  }
});
