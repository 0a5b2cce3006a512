// Accessibility audit in Chromium against the sandbox: axe-core on the sign-in screen and on every
// screen of the frame, for a citizen and a dispatcher, in the light and the dark theme. Any serious
// or critical violation fails the test, listed with the elements it was found on, and so does a
// fault of the page's structure (landmarks, one level-1 heading, a named navigation).
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { Accounts, screenshot, signIn, skipIn, startHarness, waitForHash } from './harness.mjs';

const AXE_SOURCE = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const BLOCKING = new Set(['serious', 'critical']);
// The page's structure, whatever axe rates it: one main landmark, a named navigation, headings.
const STRUCTURE = new Set(['landmark-one-main', 'landmark-no-duplicate-main', 'page-has-heading-one', 'region', 'landmark-unique']);

const SCREENS = ['/', '/report', '/incidents', 'detail', '/dispatch', '/alerts', '/disasters', '/map', '/responder', '/notifications', '/settings'];

// Runs axe over the whole document; returns the serious and critical violations, one line each.
async function audit(page, where) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const violations = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => `${n.target.join(' ')}${n.any[0]?.message ? ` (${n.any[0].message})` : ''}`),
    }));
  });
  const structure = await page.evaluate(() => {
    const named = (element) => element.hasAttribute('aria-label') || element.hasAttribute('aria-labelledby');
    const faults = [];
    const headings = document.querySelectorAll('h1').length;
    if (headings !== 1) faults.push(`${headings} level-1 headings`);
    if ([...document.querySelectorAll('nav')].some((nav) => !named(nav))) faults.push('a navigation without a name');
    return faults;
  });
  return [
    ...violations
      .filter((v) => BLOCKING.has(v.impact) || STRUCTURE.has(v.id))
      .flatMap((v) => v.nodes.map((node) => `${where}: ${v.impact} ${v.id}: ${node}`)),
    ...structure.map((fault) => `${where}: structure: ${fault}`),
  ];
}

// A screen is ready when nothing in the content area is still loading; the colour transitions of
// a theme switch (150 ms) are over by then too.
async function settle(page) {
  await page.waitForFunction(() => {
    const content = document.querySelector('.app-content');
    return content !== null && content.childElementCount > 0 && !/Loading…/.test(content.textContent ?? '');
  });
  await page.waitForTimeout(250);
}

async function firstIncidentPath(page) {
  await page.evaluate(() => (window.location.hash = '#/incidents'));
  const href = await page.locator('.incident-card-link').first().getAttribute('href');
  return href.slice(1);
}

async function useTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme);
  if (current !== theme) await page.locator('.sidebar').getByRole('button', { name: `Switch to ${theme} theme` }).click();
  await page.waitForFunction((wanted) => document.documentElement.dataset.theme === wanted, theme);
}

async function waitUntil(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

describe('accessibility audit', { timeout: 300_000 }, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  for (const [who, account] of [
    ['citizen', Accounts.citizen],
    ['dispatcher', Accounts.dispatcher],
  ]) {
    it(`finds no serious or critical violation on any screen for a ${who}, in both themes`, async () => {
      const { context, page, close } = await harness.openBrowser();
      try {
        await context.route(/^https:\/\/[^/]*openstreetmap\.org\//, (route) => route.abort());
        const found = [];
        await page.goto(harness.pageUrl);
        await waitForHash(page, '#/login');
        await page.locator('#signin-identifier').waitFor();
        found.push(...(await audit(page, 'sign-in, light')));
        await signIn(page, account);
        const detail = await firstIncidentPath(page);

        for (const theme of ['light', 'dark']) {
          await useTheme(page, theme);
          for (const screen of SCREENS) {
            const path = screen === 'detail' ? detail : screen;
            await page.evaluate((target) => (window.location.hash = `#${target}`), path);
            await settle(page);
            found.push(...(await audit(page, `${screen} (${who}, ${theme})`)));
          }
        }
        await screenshot(page, `accessibility-${who}-dark`);
        // The sign-in screen in the dark theme, after signing out.
        await page.locator('.sidebar').getByRole('button', { name: 'Sign out' }).click();
        await waitForHash(page, '#/login');
        found.push(...(await audit(page, 'sign-in, dark')));

        assert.deepEqual(found, []);
      } finally {
        await close();
      }
    });
  }

  it('works from the keyboard: skip link, focus ring, shortcuts, and the overlay', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await signIn(page, Accounts.citizen);
      // A fresh document, as at the window's start, without the sign-in's arrival at the heading:
      // the tab order starts at the top (the dashboard's own controls follow its heading).
      await page.evaluate(() => history.replaceState(null, '', '#/'));
      await page.reload();
      await page.locator('.app-frame').waitFor();

      // The first Tab reaches "Skip to content", drawn with the ring; Enter moves on to the content.
      await page.keyboard.press('Tab');
      const skip = page.getByRole('button', { name: 'Skip to content' });
      assert.equal(await skip.evaluate((element) => element === document.activeElement), true);
      const ring = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--ring').trim());
      const outline = await skip.evaluate((element) => {
        const style = getComputedStyle(element);
        return { width: style.outlineWidth, style: style.outlineStyle, color: style.outlineColor };
      });
      const ringColour = await page.evaluate((triple) => {
        const probe = document.createElement('i');
        probe.style.color = `hsl(${triple})`;
        document.body.append(probe);
        const rgb = getComputedStyle(probe).color;
        probe.remove();
        return rgb;
      }, ring);
      assert.deepEqual(outline, { width: '2px', style: 'solid', color: ringColour });
      assert.ok((await skip.boundingBox()).y >= 0, 'the link is on screen while focused');
      await screenshot(page, 'keyboard-skip-link');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'MAIN');

      // Shortcuts move between screens; the reload keys load the screen's data again, never the document.
      let listLoads = 0;
      page.on('request', (request) => {
        if (request.method() === 'GET' && new URL(request.url()).pathname.endsWith('/incidents/mine')) listLoads += 1;
      });
      await page.evaluate(() => (window.__sameDocument = true));
      await page.keyboard.press('Control+3');
      await waitForHash(page, '#/incidents');
      await page.locator('.incident-card-link').first().waitFor();
      const loadsBefore = listLoads;
      await page.keyboard.press('F5');
      await page.waitForFunction(() => !document.querySelector('.app-content .loading-state'));
      await waitUntil(() => listLoads === loadsBefore + 1, 'the list loaded again on F5');
      await page.keyboard.press('Control+r');
      await waitUntil(() => listLoads === loadsBefore + 2, 'the list loaded again on Ctrl+R');
      assert.equal(await page.evaluate(() => window.__sameDocument), true);
      await page.keyboard.press('Control+0');
      await waitForHash(page, '#/settings');
      await page.keyboard.press('Control+n');
      await waitForHash(page, '#/report');
      await page.keyboard.press('F5');
      await page.keyboard.press('Control+r');
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.__sameDocument), true);
      await page.getByLabel('Description').focus();
      await page.keyboard.press('Control+3');
      await page.keyboard.press('F5');
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.location.hash), '#/report', 'no shortcut while typing');
      assert.equal(await page.evaluate(() => window.__sameDocument), true);

      // The overlay: opened by F1, audited, closed by Escape with focus back where it was.
      await page.getByRole('button', { name: 'Submit report' }).focus();
      await page.keyboard.press('F1');
      const dialog = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
      await dialog.waitFor();
      await page.keyboard.press('Tab');
      assert.equal(await dialog.evaluate((element) => element.contains(document.activeElement)), true);
      await screenshot(page, 'keyboard-shortcuts-overlay');
      assert.deepEqual(await audit(page, 'shortcuts overlay'), []);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Submit report');
      assert.deepEqual(pageErrors, []);
    } finally {
      await close();
    }
  });

  it(
    'follows the desktop preferences: no motion, and more contrast for secondary text',
    { skip: skipIn('webkit', 'WebDriver has no command to change the media features the desktop sets (reduced motion, contrast)') },
    async () => {
      const { page, pageErrors, close } = await harness.openBrowser();
      try {
        await page.goto(harness.pageUrl);
        await signIn(page, Accounts.citizen);
        await page.evaluate(() => (window.location.hash = '#/report'));
        await page.getByRole('button', { name: 'Submit report' }).waitFor();
        // The desktop's preferences: no motion, and more contrast for secondary text.
        const muted = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--muted-foreground').trim());
        const transition = () => page.locator('.nav-entry').first().evaluate((element) => getComputedStyle(element).transitionDuration);
        const [mutedBefore, transitionBefore] = [await muted(), await transition()];
        await page.emulateMedia({ reducedMotion: 'reduce', contrast: 'more' });
        assert.notEqual(await transition(), transitionBefore);
        assert.ok(parseFloat(await transition()) < 0.001, 'transitions are cut short');
        assert.notEqual(await muted(), mutedBefore);
        assert.deepEqual(await audit(page, 'report, more contrast'), []);
        assert.deepEqual(pageErrors, []);
      } finally {
        await close();
      }
    },
  );
});
