// The outbox under a storm: 200 reports and 20 SOS typed into the report form of one page, against a
// sandbox whose fault plan at random cuts the connection before or after storing a report, or
// answers 503, 429, 408, 401 (which ends the session: the user signs in again) or 422, while one
// report is refused with 503 until all are typed in. The seed
// makes a run repeatable: VELMORA_SOAK_SEED=<seed> node --test e2e/outbox-soak.test.mjs
import assert from 'node:assert/strict';
import { randomInt } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { createFaultPlan, faultMessage, seededRandom } from '../sandbox/faults.mjs';
import { Accounts, recordDesktopNotifications, shownNotifications, signIn, startHarness } from './harness.mjs';

const REPORTS = 200;
const SOS_COUNT = 20;
const SEED = Number(process.env.VELMORA_SOAK_SEED ?? randomInt(2 ** 31));
const WEIGHTS = {
  'drop-before': 0.06,
  'drop-after': 0.06,
  unavailable: 0.06,
  'rate-limited': 0.04,
  timeout: 0.04,
  'session-ended': 0.01,
  refused: 0.03,
};
// Faults after which the page keeps the report and sends it again later.
const KEPT_AFTER = new Set(['drop-before', 'drop-after', 'unavailable', 'rate-limited', 'timeout']);
const SAVED = { report: 'No connection — your report is saved and will be sent automatically.', sos: 'No connection — your SOS has not reached anyone yet. It is saved and will be sent automatically. If you can, call 999 or 112.' };
const SESSION_ENDED = {
  report: 'Your session has ended — your report is saved and will be sent after you sign in again.',
  sos: 'Your session has ended — your SOS has not reached anyone yet. It is saved and will be sent after you sign in again. If you can, call 999 or 112.',
};
const REFUSED = faultMessage('refused');
// A waiting report's next try: 2 s after its first failure, doubling up to 60 s.
const retryDelay = (failures) => Math.min(2_000 * 2 ** failures, 60_000);
// One other report in flight and the page's own work may hold a due SOS back this long at most.
const SLACK_MS = 1_500;
const DRAIN_TIMEOUT_MS = 120_000;

// 220 reports in a seeded order, the SOS among them at seeded places.
function soakItems(seed) {
  const random = seededRandom(seed ^ 0x5eed);
  const items = Array.from({ length: REPORTS + SOS_COUNT }, (_, index) => ({ index, sos: false }));
  const places = items.map((item) => item.index);
  for (let i = places.length - 1; i > 0; i -= 1) {
    const j = Math.floor(random() * (i + 1));
    [places[i], places[j]] = [places[j], places[i]];
  }
  for (const place of places.slice(0, SOS_COUNT)) items[place].sos = true;
  return items.map((item) => ({ ...item, key: `soak ${seed} #${item.index}`, title: item.sos ? 'SOS emergency' : `Soak report ${item.index}` }));
}

async function until(check, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
    await new Promise((done) => setTimeout(done, 25));
  }
}

// What the report form shows right now.
const formState = (page) =>
  page.evaluate(() => ({
    hash: window.location.hash,
    busy: [...document.querySelectorAll('button')].some((button) => button.textContent === 'Submitting…'),
    alert: document.querySelector('.report-card [role=alert]')?.textContent ?? null,
    status: document.querySelector('.report-card [role=status]')?.textContent ?? null,
    description: document.querySelector('#report-description')?.value ?? null,
    banner: Boolean(document.querySelector('.session-banner')),
    ready: Boolean(document.querySelector('#report-category option[value="fire"]')),
  }));

const waitingCount = (page) =>
  page.evaluate(() => {
    try {
      const stored = JSON.parse(window.localStorage.getItem('velmora.outbox') ?? '[]');
      return Array.isArray(stored) ? stored.length : -1;
    } catch {
      return -1;
    }
  });

describe('outbox soak', { timeout: 300_000 }, () => {
  let harness;
  const items = soakItems(SEED);
  // One report the server keeps refusing with 503 while the reports are typed in: it must hold back
  // nothing but itself.
  const stuckKey = items.find((item) => !item.sos).key;
  let holding = true;
  const plan = createFaultPlan({ seed: SEED, weights: WEIGHTS, stuck: (report) => holding && report?.description === stuckKey });
  before(async () => {
    console.log(`outbox soak seed ${SEED} (VELMORA_SOAK_SEED=${SEED} repeats it)`);
    harness = await startHarness({ faults: plan });
  });
  after(async () => {
    await harness?.close();
  });

  it('stores every report the server did not refuse exactly once, tells every refusal, and lets no SOS wait behind another report', async () => {
    const { page, context, pageErrors, close } = await harness.openBrowser();
    const byKey = new Map(items.map((item) => [item.key, item]));
    const formOutcomes = new Map();
    // When the page had a session again after the server ended one.
    const signedInAt = [];
    const started = Date.now();
    try {
      await context.grantPermissions(['notifications'], { origin: new URL(harness.pageUrl).origin });
      await recordDesktopNotifications(page);
      page.on('dialog', (dialog) => void dialog.accept());
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);

      const keepSession = async () => {
        const { banner, hash } = await formState(page);
        if (!banner && hash !== '#/login') return;
        if (banner) await page.locator('.session-banner').getByRole('button', { name: 'Sign in again' }).click();
        await signIn(page, Accounts.citizen);
        signedInAt.push(Date.now());
      };
      const attemptsOf = (key) => plan.attempts.filter((attempt) => attempt.report?.description === key);

      for (const item of items) {
        // The session may end at any moment (the outbox's sends meet the faults too); the form
        // then has no categories until the user has signed in again.
        await until(async () => {
          const state = await formState(page);
          if (state.banner || state.hash === '#/login') {
            await keepSession();
            return false;
          }
          if (state.hash !== '#/report') await page.evaluate(() => document.querySelector('a.nav-entry[href="#/report"]').click());
          return state.hash === '#/report' && state.ready;
        }, 'the report form with a session', 30_000);
        // Typed as the engine's own input events and pressed once the form has taken them, all in
        // one step to keep the storm short.
        const clickedAt = Date.now();
        await page.evaluate(async ({ title, key, sos }) => {
          const type = (selector, value, event) => {
            const field = document.querySelector(selector);
            field.value = value;
            field.dispatchEvent(new Event(event, { bubbles: true }));
          };
          type('#report-category', 'fire', 'change');
          if (!sos) type('#report-title', title, 'input');
          type('#report-description', key, 'input');
          type('#report-latitude', '-1.2833', 'input');
          type('#report-longitude', '36.8419', 'input');
          await new Promise((rendered) => setTimeout(rendered, 0));
          [...document.querySelectorAll('.report-actions button')].find((button) => button.textContent === (sos ? 'SOS' : 'Submit report')).click();
        }, item);
        const kind = item.sos ? 'sos' : 'report';

        // The page must show the outcome of this send.
        let state;
        const outcome = await until(async () => {
          state = await formState(page);
          if (state.busy) return null;
          if (state.status === SESSION_ENDED[kind]) return 'session-ended';
          // The form's send may be followed at once by another try of the same report (the
          // transport's own, or the outbox's after a sign-in or reconnect): the form shows the
          // outcome of one of them.
          const answers = attemptsOf(item.key).filter((attempt) => attempt.at >= clickedAt && attempt.answeredAt);
          const stored = answers.find((answer) => answer.fault === null);
          if (stored && state.hash === `#/incidents/${encodeURIComponent(stored.stored)}`) return 'stored';
          if (answers.some((answer) => answer.fault === 'refused') && state.alert === REFUSED) return 'refused';
          if (answers.some((answer) => KEPT_AFTER.has(answer.fault)) && state.status === SAVED[kind] && state.description === '') return 'kept';
          return null;
        }, () => `the form's answer to ${item.key} (${JSON.stringify({ attempts: attemptsOf(item.key), state })})`, 15_000);
        formOutcomes.set(item.key, outcome);
      }
      const typedIn = Date.now() - started;
      const stuckTries = attemptsOf(stuckKey).length;
      assert.ok(stuckTries >= 4, `the stuck report was tried ${stuckTries} times`);
      // The server takes it again, and the engine says it is back online: everything goes now.
      holding = false;
      await page.evaluate(() => window.dispatchEvent(new Event('online')));

      await until(async () => {
        await keepSession();
        return (await waitingCount(page)) === 0;
      }, 'the outbox to empty', DRAIN_TIMEOUT_MS);
      // Nothing more goes out once it is empty.
      const settled = plan.attempts.length;
      await new Promise((done) => setTimeout(done, 3_000));
      assert.equal(plan.attempts.length, settled);
      const took = Date.now() - started;

      // Every report the server did not refuse is stored exactly once; the only extra copies are
      // those whose connection broke after storing.
      const copies = new Map();
      for (const incident of harness.sandbox.state.incidents) {
        if (byKey.has(incident.description)) copies.set(incident.description, (copies.get(incident.description) ?? 0) + 1);
      }
      const problems = [];
      let refusedCount = 0;
      for (const item of items) {
        const attempts = attemptsOf(item.key);
        const refusedAt = attempts.findIndex((attempt) => attempt.fault === 'refused');
        const cutAfterStoring = attempts.filter((attempt) => attempt.fault === 'drop-after').length;
        const answered = attempts.filter((attempt) => attempt.fault === null).length;
        if (refusedAt >= 0) refusedCount += 1;
        if (refusedAt >= 0 && refusedAt !== attempts.length - 1) problems.push(`${item.key} was sent again after a refusal`);
        if (answered !== (refusedAt >= 0 ? 0 : 1)) problems.push(`${item.key} was stored and answered ${answered} times`);
        if ((copies.get(item.key) ?? 0) !== answered + cutAfterStoring) problems.push(`${item.key} has ${copies.get(item.key) ?? 0} copies`);
      }
      const tally = plan.tally();
      const extraCopies = [...copies.values()].reduce((sum, count) => sum + count, 0) - (items.length - refusedCount);
      assert.equal(extraCopies, tally['drop-after'], 'extra copies are exactly the reports cut after storing');

      // Every 422 was told: on the form when it answered the form's send, else on the desktop.
      const toldOnForm = [...formOutcomes.values()].filter((outcome) => outcome === 'refused').length;
      const notices = (await shownNotifications(page)).filter((shown) => shown.title === 'Report not sent');
      const refusedLater = plan.attempts.filter((attempt) => attempt.fault === 'refused' && formOutcomes.get(attempt.report.description) !== 'refused');
      assert.equal(toldOnForm + refusedLater.length, tally.refused);
      assert.deepEqual(
        notices.map((shown) => shown.body).sort(),
        refusedLater.map((attempt) => `${byKey.get(attempt.report.description).title}: ${REFUSED}`).sort(),
      );

      // No SOS waited behind another report: each one was tried again on its own schedule, except
      // while there was no session to send it with.
      const noSession = plan.attempts
        .filter((attempt) => attempt.fault === 'session-ended')
        .map((attempt) => [attempt.answeredAt, signedInAt.find((time) => time >= attempt.answeredAt) ?? Infinity]);
      const sessionless = (from, to) => noSession.reduce((sum, [start, end]) => sum + Math.max(0, Math.min(to, end) - Math.max(from, start)), 0);
      for (const item of items.filter((one) => one.sos)) {
        const attempts = attemptsOf(item.key);
        for (let i = 1; i < attempts.length; i += 1) {
          const waited = attempts[i].at - attempts[i - 1].answeredAt - sessionless(attempts[i - 1].answeredAt, attempts[i].at);
          if (waited > retryDelay(i - 1) + SLACK_MS) problems.push(`${item.key} waited ${waited} ms before try ${i + 1}`);
        }
      }
      assert.deepEqual(problems, []);
      assert.deepEqual(pageErrors, []);

      console.log(
        `outbox soak: ${REPORTS} reports and ${SOS_COUNT} SOS, ${plan.attempts.length} sends, ` +
          `${tally['drop-after']} duplicates (cut after storing), ${tally.refused} refused with 422 ` +
          `(${toldOnForm} on the form, ${refusedLater.length} on the desktop), ${tally['session-ended']} sessions ended, ` +
          `one report refused with 503 ${stuckTries} times while the others went, ` +
          `faults ${JSON.stringify(tally)}; typed in ${(typedIn / 1000).toFixed(1)} s, all settled in ${(took / 1000).toFixed(1)} s`,
      );
    } finally {
      await close();
    }
  });
});
