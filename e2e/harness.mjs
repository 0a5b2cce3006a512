// End-to-end harness: the built page served on loopback, the sandbox API on loopback, and a
// browser with a fresh profile for each `openBrowser()`: headless Chromium through playwright-core,
// or with E2E_ENGINE=webkit WebKitGTK's MiniBrowser through WebKitWebDriver (it needs a display),
// behind the same part of playwright's Page and BrowserContext API (see webkit/browser.mjs). Every server and browser it starts is
// stopped by `close()`; every wait is bounded.
//
//   const harness = await startHarness();            // in before()
//   const { page, close } = await harness.openBrowser();
//   await page.goto(harness.pageUrl);
//   await signIn(page, Accounts.dispatcher);
//   harness.sandbox.push(Accounts.citizen.phone, 'incident.updated', { title, body });
//   await screenshot(page, 'dispatch');
//   await close(); await harness.close();            // in finally / after()
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { rmSync } from 'node:fs';
import { mkdtemp, mkdir, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startSandbox } from '../sandbox/server.mjs';
import { launchWebKit } from './webkit/browser.mjs';

/** The engine the journeys run in: "chromium" (the default) or "webkit". */
export const engine = process.env.E2E_ENGINE || 'chromium';
if (!['chromium', 'webkit'].includes(engine)) throw new Error(`E2E_ENGINE must be chromium or webkit, not ${engine}`);

/**
 * For a journey that cannot run in one engine: `it(name, { skip: skipIn('webkit', reason) }, ...)`.
 * The reason says what the engine lacks.
 */
export const skipIn = (name, reason) => (engine === name ? `not in ${name}: ${reason}` : false);

const REPO = resolve(fileURLToPath(new URL('..', import.meta.url)));
// WebKitGTK's screenshots beside Chromium's, not over them.
export const SCREENSHOT_DIR = join(REPO, 'e2e', 'screenshots', ...(engine === 'webkit' ? ['webkit'] : []));

const CHROMIUM = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium';
// Headless-safe flags for this machine's closed network; the benchmarks launch Chromium with them too.
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const BUILD_TIMEOUT_MS = 120_000;
const LAUNCH_TIMEOUT_MS = 30_000;
const STEP_TIMEOUT_MS = 10_000;

// Seeded sandbox accounts used by the journeys.
export const Accounts = {
  citizen: { name: 'Amina Wanjiru', phone: '+254700100001', email: 'amina.wanjiru@example.ke', roles: [] },
  dispatcher: { name: 'Brian Otieno', phone: '+254700100002', email: 'brian.otieno@velmora.example', roles: ['dispatcher'] },
  agencyAdmin: { name: 'Carol Njeri', phone: '+254700100003', email: 'carol.njeri@velmora.example', roles: ['agency-admin'] },
  governmentOfficer: { name: 'David Kiptoo', phone: '+254700100004', email: 'david.kiptoo@interior.example.ke', roles: ['government-officer'] },
  responder: { name: 'Esther Achieng', phone: '+254700100005', email: 'esther.achieng@redcross.example.ke', roles: ['responder'] },
  superAdmin: { name: 'Faith Mutua', phone: '+254700100006', email: 'faith.mutua@velmora.example', roles: ['super-admin'] },
};

function freePort() {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

function run(command, args, options, timeoutMs) {
  return new Promise((resolveRun, reject) => {
    const child = spawn(command, args, { ...options, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      if (code === 0) resolveRun(output);
      else reject(new Error(`${command} ${args.join(' ')} failed (${signal ?? code}):\n${output}`));
    });
  });
}

// The page learns the API origin at build time, so each test process builds it once, for one
// API port that its sandbox then takes.
let pageBuild = null;
function buildPageOnce() {
  pageBuild ??= (async () => {
    const apiPort = await freePort();
    const workDir = await mkdtemp(join(tmpdir(), 'velmora-e2e-'));
    const outDir = join(workDir, 'dist');
    // Each build writes to its own folder, so builds of other processes (another test file,
    // `make build`) cannot disturb it: Vite's one-build-at-a-time lock is not needed.
    await run(
      process.execPath,
      [join(REPO, 'node_modules', 'vite', 'bin', 'vite.js'), 'build', '--bypass-lock', '--outDir', outDir,
        '--emptyOutDir', '--logLevel', 'warn'],
      { cwd: REPO, env: { ...process.env, VELMORA_API_ORIGIN: `http://127.0.0.1:${apiPort}` } },
      BUILD_TIMEOUT_MS,
    );
    process.once('exit', () => rmSync(workDir, { recursive: true, force: true }));
    return { apiPort, outDir };
  })();
  return pageBuild;
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

async function serveStatic(root) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://page').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () =>
      new Promise((done) => {
        server.close(() => done());
        server.closeAllConnections();
      }),
  };
}

/**
 * Starts the sandbox and the page server. `openBrowser()` gives a browser with a fresh profile
 * (no stored session, no stored theme) and one page; `close()` stops everything still running.
 */
export async function startHarness(sandboxOptions = {}) {
  const { apiPort, outDir } = await buildPageOnce();
  const sandbox = await startSandbox({ ...sandboxOptions, port: apiPort, host: '127.0.0.1' });
  const web = await serveStatic(outDir);
  const browsers = new Set();

  async function openBrowser({ width = 1280, height = 800 } = {}) {
    if (engine === 'webkit') {
      const { context, page, pageErrors } = await launchWebKit({ width, height, launchTimeout: LAUNCH_TIMEOUT_MS, stepTimeout: STEP_TIMEOUT_MS });
      const browser = {
        context,
        page,
        pageErrors,
        async close() {
          browsers.delete(browser);
          await context.close().catch(() => {});
        },
      };
      browsers.add(browser);
      return browser;
    }
    const profile = await mkdtemp(join(tmpdir(), 'velmora-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_ARGS,
      viewport: { width, height },
      timeout: LAUNCH_TIMEOUT_MS,
    });
    context.setDefaultTimeout(STEP_TIMEOUT_MS);
    context.setDefaultNavigationTimeout(STEP_TIMEOUT_MS);
    const page = context.pages()[0] ?? (await context.newPage());
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error));
    const browser = {
      context,
      page,
      pageErrors,
      async close() {
        browsers.delete(browser);
        await context.close().catch(() => {});
        await rm(profile, { recursive: true, force: true });
      },
    };
    browsers.add(browser);
    return browser;
  }

  return {
    sandbox,
    pageUrl: web.url,
    openBrowser,
    async close() {
      for (const browser of [...browsers]) await browser.close();
      await web.close();
      await sandbox.close();
    },
  };
}

/**
 * Slows the page's uploads to `bytesPerSecond` (null: full speed again), so that an upload can be
 * seen under way: Chromium's network emulation, or WebKitGTK's proxy reading the body slowly.
 */
export async function throttleUploads(page, bytesPerSecond) {
  if (engine === 'webkit') {
    page.context()._proxy.throttleUploads(bytesPerSecond);
    return;
  }
  // The emulation lasts as long as its protocol session: one per page, kept.
  if (!throttles.has(page)) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    throttles.set(page, cdp);
  }
  await throttles.get(page).send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: bytesPerSecond ?? -1 });
}
const throttles = new WeakMap();

// The hash part of the page's location, "#/login" and the like.
export function locationHash(page) {
  return page.evaluate(() => window.location.hash);
}

export async function waitForHash(page, hash) {
  await page.waitForFunction((expected) => window.location.hash === expected, hash, { timeout: STEP_TIMEOUT_MS });
}

/** Opens a screen through its sidebar entry and waits for its location. */
export async function openSection(page, label, hash) {
  await page.locator('.nav-entry', { hasText: label }).first().click();
  await waitForHash(page, hash);
}

/**
 * Signs in through the sign-in screen with the sandbox's `devCode`, by phone unless `by` is "email",
 * and waits for the frame. The page must be on the harness's page URL.
 */
export async function signIn(page, account, { by = 'phone' } = {}) {
  if ((await locationHash(page)) !== '#/login') await waitForHash(page, '#/login');
  if (by === 'email') await page.getByRole('button', { name: 'Email', exact: true }).click();
  await page.locator('#signin-identifier').fill(by === 'email' ? account.email : account.phone);
  await page.getByRole('button', { name: 'Send code' }).click();
  const sandboxLine = page.getByText(/^Sandbox code: /);
  const devCode = (await sandboxLine.textContent()).replace('Sandbox code: ', '').trim();
  await page.locator('#signin-code').fill(devCode);
  await page.getByRole('button', { name: 'Verify & sign in' }).click();
  await page.locator('.app-frame').waitFor();
}

export async function screenshot(page, name) {
  await mkdir(SCREENSHOT_DIR, { recursive: true });
  const path = join(SCREENSHOT_DIR, `${name}.png`);
  await page.screenshot({ path });
  return path;
}

// Records each desktop notification the engine accepted (after its own constructor ran);
// `shownNotifications` reads them back as { title, body }, `shownOptions` as the engine keeps
// their options, and `clickNotification` clicks one as the desktop would.
export function recordDesktopNotifications(page) {
  return page.addInitScript(() => {
    const Engine = window.Notification;
    window.__shown = [];
    window.__notifications = [];
    window.__asked = [];
    window.Notification = class extends Engine {
      constructor(title, options) {
        super(title, options);
        window.__asked.push({ ...options });
        window.__shown.push({ title, body: options?.body });
        window.__notifications.push(this);
      }
    };
  });
}

export const shownNotifications = (page) => page.evaluate(() => window.__shown);

// WebKit keeps no `requireInteraction` nor `renotify` (its notifications have neither): there the
// page's own request stands in.
export const shownOptions = (page, index) =>
  page.evaluate((i) => {
    const notification = window.__notifications[i];
    const kept = (name) => (name in Notification.prototype ? notification[name] : (window.__asked[i]?.[name] ?? false));
    return { tag: notification.tag, requireInteraction: kept('requireInteraction'), renotify: kept('renotify') };
  }, index);

export const clickNotification = (page, index) =>
  page.evaluate((i) => window.__notifications[i].dispatchEvent(new Event('click')), index);
