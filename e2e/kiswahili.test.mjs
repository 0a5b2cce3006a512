// A citizen who reads Kiswahili: chooses it on the sign-in screen, signs in, reports an emergency
// under a category named in Kiswahili, sends an SOS while the server cannot be reached (and is told
// it has not reached anyone), sees it sent once the server is back, and reads the alerts. Every text
// the page itself shows on the way is Kiswahili (what the server sent stays as sent), the document
// says so for screen readers, and axe finds no serious or critical violation.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { Accounts, locationHash, screenshot, startHarness, waitForHash } from './harness.mjs';

const AXE_SOURCE = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The catalogues are object literals of texts: read as such, without their types.
async function catalogue(name) {
  const source = await readFile(new URL(`../web/i18n/${name}.ts`, import.meta.url), 'utf8');
  const body = source.slice(source.indexOf('{', source.indexOf(`export const ${name}`))).replace(/;\s*$/, '');
  return new Function(`return ${body}`)();
}
const en = await catalogue('en');
const sw = await catalogue('sw');
const forms = (entry) => (typeof entry === 'string' ? [entry] : Object.values(entry));

// Each English text that Kiswahili words differently, as a pattern of the whole text with any
// value in place of its placeholders. A text that is mostly values ("{shown} of {loaded}") would
// match what the server wrote; it is left to the unit tests.
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const ENGLISH = Object.keys(en).flatMap((key) => {
  const swahili = new Set(forms(sw[key]));
  return forms(en[key])
    .filter((text) => !swahili.has(text) && (text.replace(/\{\w+\}/g, '').match(/\p{L}/gu) ?? []).length >= 5)
    .map((text) => ({ key, pattern: new RegExp(`^${escape(text).replace(/\\\{\w+\\\}/g, '.*')}$`, 's') }));
});

// The texts a person meets on the screen: visible text, accessible names, placeholders, option labels.
async function shownTexts(page) {
  return page.evaluate(() => {
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (element && element.closest('[hidden]') === null && element.getClientRects().length > 0) texts.push(node.textContent.trim());
    }
    for (const element of document.querySelectorAll('[aria-label], [placeholder], [title]')) {
      for (const name of ['aria-label', 'placeholder', 'title']) if (element.hasAttribute(name)) texts.push(element.getAttribute(name).trim());
    }
    // The parts of a text split by markup, such as a sentence around a value, as one text.
    for (const element of document.querySelectorAll('p, h1, h2, button, label, option, dt, dd, span')) texts.push(element.textContent.trim());
    return texts.filter((text) => text !== '');
  });
}

async function assertKiswahili(page, where) {
  // Colour transitions (150 ms) of a control that has just changed state are over by then.
  await page.waitForTimeout(250);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'sw', `${where}: lang`);
  const english = (await shownTexts(page)).flatMap((text) =>
    ENGLISH.filter(({ pattern }) => pattern.test(text)).map(({ key }) => `${where}: "${text}" (${key})`),
  );
  assert.deepEqual([...new Set(english)], [], `${where}: English texts of the page`);
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const violations = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, [], `${where}: axe`);
}

async function waitUntil(check, what, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

describe('Kiswahili', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  // In WebKitGTK the code step's submit button appears hovered under the pointer that pressed "send
  // code", so the journey's contrast checks also judge the primary button's hover.
  it('takes a citizen from the sign-in screen through a report, an SOS and the alerts in Kiswahili', async () => {
    const { page, pageErrors, close } = await harness.openBrowser();
    try {
      await page.goto(harness.pageUrl);
      await waitForHash(page, '#/login');
      await page.getByLabel('Language').selectOption('sw');
      await page.getByRole('button', { name: 'Nitumie nambari ya uthibitisho' }).waitFor();
      await assertKiswahili(page, 'sign-in');

      await page.locator('#signin-identifier').fill(Accounts.citizen.phone);
      await page.getByRole('button', { name: 'Nitumie nambari ya uthibitisho' }).click();
      const sandboxLine = page.getByText(/^Nambari ya majaribio: /);
      const devCode = (await sandboxLine.textContent()).replace('Nambari ya majaribio: ', '').trim();
      await page.locator('#signin-code').fill(devCode);
      await assertKiswahili(page, 'sign-in code');
      await page.getByRole('button', { name: 'Thibitisha na uingie' }).click();
      await page.locator('.app-frame').waitFor();
      await page.getByText(`Umeingia kama ${Accounts.citizen.name} · raia`).waitFor();
      await assertKiswahili(page, 'dashboard');
      await screenshot(page, 'kiswahili-dashboard');

      await page.locator('a.nav-entry[href="#/report"]').click();
      await page.getByRole('heading', { name: 'Ripoti dharura' }).waitFor();
      await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
      // The server's Kiswahili names of the categories, not their English ones.
      assert.equal(await page.locator('#report-category option[value="fire"]').textContent(), 'Moto');
      assert.equal(await page.locator('#report-category option[value="road_accident"]').textContent(), 'Ajali ya barabarani');
      await page.getByRole('button', { name: 'Tuma ripoti' }).click();
      await page.getByText('Chagua aina ya dharura.').waitFor();
      await assertKiswahili(page, 'report form');
      await page.getByLabel('Aina', { exact: true }).selectOption('fire');
      await page.getByLabel('Maelezo').fill('Moshi mzito sokoni.');
      await page.getByLabel('Latitudo').fill('-1.2833');
      await page.getByLabel('Longitudo').fill('36.8419');
      await screenshot(page, 'kiswahili-report');
      await page.getByRole('button', { name: 'Tuma ripoti' }).click();
      await page.getByText('Ushahidi (0)').waitFor();
      assert.match(await locationHash(page), /^#\/incidents\/[^/]+$/);
      await page.getByText('Imepokelewa', { exact: true }).first().waitFor();
      await assertKiswahili(page, 'incident detail');

      // An SOS while the server cannot be reached: kept, and said plainly not to have arrived.
      await page.locator('a.nav-entry[href="#/report"]').click();
      await page.locator('#report-category option[value="fire"]').waitFor({ state: 'attached' });
      await page.getByLabel('Aina', { exact: true }).selectOption('fire');
      await page.getByLabel('Maelezo').fill('SOS bila mtandao');
      await page.getByLabel('Latitudo').fill('-1.2921');
      await page.getByLabel('Longitudo').fill('36.8219');
      const question = new Promise((resolve) => {
        page.once('dialog', async (dialog) => {
          resolve(dialog.message());
          await dialog.accept();
        });
      });
      const sos = () => harness.sandbox.state.incidents.filter((incident) => incident.description === 'SOS bila mtandao');
      await harness.sandbox.pause();
      await page.getByRole('button', { name: 'SOS' }).click();
      assert.equal(await question, 'Tuma SOS? Hii inaripoti dharura ya hatari kubwa sana mahali palipotajwa.');
      await page
        .getByText('Hakuna mtandao — SOS yako bado haijamfikia mtu yeyote. Imehifadhiwa na itatumwa yenyewe. Ikiwezekana, piga simu 999 au 112.')
        .waitFor();
      await assertKiswahili(page, 'SOS without a network');
      await screenshot(page, 'kiswahili-sos-offline');

      await page.locator('a.nav-entry[href="#/incidents"]').click();
      const waitingCard = page.locator('.waiting-card');
      await waitingCard
        .getByText('Hakuna mtandao — SOS yako bado haijamfikia mtu yeyote. Imehifadhiwa na itatumwa yenyewe. Ikiwezekana, piga simu 999 au 112.')
        .waitFor();
      await waitingCard.locator('.badge', { hasText: 'Hatari kubwa sana' }).waitFor();
      await assertKiswahili(page, 'waiting SOS');
      await screenshot(page, 'kiswahili-sos-waiting');
      assert.equal(sos().length, 0);

      // The server is back: the SOS goes, once.
      await harness.sandbox.resume();
      await waitingCard.waitFor({ state: 'detached', timeout: 20_000 });
      await waitUntil(() => sos().length === 1, 'the SOS on the server');
      assert.equal(sos()[0].severity, 'critical');
      await new Promise((done) => setTimeout(done, 3000));
      assert.equal(sos().length, 1, 'the SOS is sent once');

      await page.locator('a.nav-entry[href="#/alerts"]').click();
      await page.getByRole('heading', { level: 1, name: 'Tahadhari' }).waitFor();
      await page.locator('.alert-card').first().waitFor();
      await assertKiswahili(page, 'alerts');
      await screenshot(page, 'kiswahili-alerts');
      assert.deepEqual(pageErrors, []);
    } finally {
      await harness.sandbox.resume();
      await close();
    }
  });
});
