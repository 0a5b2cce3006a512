// Learns from the page itself, in headless Chromium at the host's window size, what the outside
// observers look for: the colours of the sign-in screen at two points (its backdrop near the
// corner, its card left of the centre), where the sidebar's navigation entries are, and two points
// that tell the report form from the dashboard (the form's tall card low on the left, the
// backdrop beside it).
import { chromium } from 'playwright-core';
import { SETUP_PATH } from './page-server.mjs';

export const WINDOW = { width: 1280, height: 800 };
const CORNER_INSET = 12;
const TIMEOUT_MS = 15_000;

function colourAt(x, y) {
  // The first painted background under the point, as rrggbb.
  for (let node = document.elementFromPoint(x, y); node; node = node.parentElement) {
    const match = /rgba?\((\d+), (\d+), (\d+)(?:, ([\d.]+))?\)/.exec(getComputedStyle(node).backgroundColor);
    if (match && match[4] !== '0') {
      return { hex: match.slice(1, 4).map((v) => Number(v).toString(16).padStart(2, '0')).join(''), node };
    }
  }
  return { hex: 'ffffff', node: document.documentElement };
}

export async function calibrate(pageUrl, chromiumArgs) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumArgs, timeout: TIMEOUT_MS });
  try {
    const context = await browser.newContext({ viewport: WINDOW });
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.waitForFunction(() => /login/.test(location.hash) && document.querySelector('form, input'), null, { timeout: TIMEOUT_MS });
    await page.waitForTimeout(300);
    const signIn = await page.evaluate(({ inset, colourAtSource }) => {
      const colourAt = new Function(`return (${colourAtSource})`)();
      const w = innerWidth;
      const h = innerHeight;
      const corner = colourAt(w - 1 - inset, h - 1 - inset);
      // The card: the outermost painted box under the centre that sits on the backdrop.
      let card = colourAt(w / 2, h / 2).node;
      for (let up = card.parentElement; up && up !== corner.node; up = up.parentElement) {
        if (getComputedStyle(up).backgroundColor !== 'rgba(0, 0, 0, 0)') card = up;
      }
      const box = card.getBoundingClientRect();
      // Inside the card's left padding, on the centre line: no text there.
      const cx = Math.round(box.left + 10 - w / 2);
      return { corner: { x: inset, y: inset, rgb: corner.hex }, centre: { x: cx, y: 0, rgb: colourAt(w / 2 + cx, h / 2).hex } };
    }, { inset: CORNER_INSET, colourAtSource: colourAt.toString() });
    if (signIn.corner.rgb === signIn.centre.rgb) throw new Error('the sign-in card and its backdrop have one colour');

    await page.goto(pageUrl + SETUP_PATH);
    await page.waitForFunction(() => localStorage.getItem('velmora.tokens') !== null, null, { timeout: TIMEOUT_MS });
    await page.goto(`${pageUrl}/#/`);
    await page.waitForFunction(() => document.querySelectorAll('aside a[href^="#/"]').length > 1, null, { timeout: TIMEOUT_MS });
    await page.waitForTimeout(300);
    const frame = await page.evaluate((colourAtSource) => {
      const colourAt = new Function(`return (${colourAtSource})`)();
      const links = [...document.querySelectorAll('aside a[href^="#/"]')].map((a) => {
        const r = a.getBoundingClientRect();
        return { label: a.textContent.trim(), hash: a.getAttribute('href'), x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
      });
      return { links, sidebar: colourAt(4, 4).hex };
    }, colourAt.toString());
    // Leave the dashboard for last: the tour starts and ends on it.
    const dashboard = frame.links.find((l) => l.hash === '#/');
    frame.links = [...frame.links.filter((l) => l !== dashboard), ...(dashboard ? [dashboard] : [])];
    const report = await reportPoints(page, pageUrl);
    return { signIn, frame, report };
  } finally {
    await browser.close();
  }
}

const REPORT_CARD_INSET = 10;
const REPORT_CARD_HEIGHT = 0.7;

// Where the form's card and the backdrop right of it are at the host's window size, as the paint
// probe takes them (from the bottom-right corner, from the centre); checked against the dashboard,
// which is what the same window shows when it opens elsewhere.
async function reportPoints(page, pageUrl) {
  const sample = (points) => page.evaluate(({ points, colourAtSource }) => {
    const colourAt = new Function(`return (${colourAtSource})`)();
    return points.map(({ x, y }) => colourAt(x, y).hex);
  }, { points, colourAtSource: colourAt.toString() });

  await page.goto(`${pageUrl}/#/report`);
  await page.waitForSelector('#report-category', { timeout: TIMEOUT_MS });
  await page.waitForTimeout(300);
  const card = await page.evaluate(() => {
    const r = document.getElementById('report-category').closest('.card').getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
  const low = Math.round(WINDOW.height * REPORT_CARD_HEIGHT);
  if (card.top >= low || card.bottom <= low || card.right >= WINDOW.width - 2 * REPORT_CARD_INSET) {
    throw new Error(`the report form's card does not fit the probe's points: ${JSON.stringify(card)}`);
  }
  const points = [
    { x: Math.round(card.left + REPORT_CARD_INSET), y: low },
    { x: Math.round((card.right + WINDOW.width) / 2), y: WINDOW.height / 2 },
  ];
  const onForm = await sample(points);
  await page.goto(`${pageUrl}/#/`);
  await page.waitForFunction(() => document.querySelector('h1')?.textContent === 'Dashboard', null, { timeout: TIMEOUT_MS });
  await page.waitForTimeout(300);
  const onDashboard = await sample(points);
  if (onForm.every((rgb, i) => rgb === onDashboard[i])) throw new Error('the report form and the dashboard look alike at the probe\'s points');
  return {
    corner: { x: WINDOW.width - 1 - points[0].x, y: WINDOW.height - 1 - points[0].y, rgb: onForm[0] },
    centre: { x: points[1].x - WINDOW.width / 2, y: points[1].y - WINDOW.height / 2, rgb: onForm[1] },
  };
}
