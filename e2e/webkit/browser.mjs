// The WebKitGTK driver: WebKitGTK's MiniBrowser in automation mode, driven by WebKitWebDriver
// through selenium-webdriver, behind the part of playwright's Page and BrowserContext that the
// journeys use. One WebKitWebDriver (it serves one session) and one proxy for each browser.
import { spawn } from 'node:child_process';
import { EventEmitter } from 'node:events';
import { existsSync, readdirSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { Builder, Key, Origin, WebElement } from 'selenium-webdriver';
import { installInPage } from './in-page.mjs';
import { Locator, wire } from './locator.mjs';
import { startProxy } from './proxy.mjs';

const DRIVER = process.env.VELMORA_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
// The engine's own test browser, in the library folder of the machine's architecture.
const MINIBROWSER = process.env.VELMORA_MINIBROWSER
  || readdirSync('/usr/lib').map((dir) => join('/usr/lib', dir, 'webkit2gtk-4.1', 'MiniBrowser')).find((path) => existsSync(path))
  || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const POLL_MS = 50;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const IN_PAGE = `(${installInPage})();`;

// The web view settings the host gives its page, where MiniBrowser takes them (it has no switch for
// the host's "no hardware acceleration": its canvases are drawn in software all the same).
const HOST_SETTINGS = ['--enable-2d-canvas-acceleration=false', '--enable-accelerated-2d-canvas=false', '--enable-webgl=false',
  '--enable-media=false', '--enable-webaudio=false', '--enable-page-cache=false', '--javascript-can-open-windows-automatically=false'];

function encodeArgs(value, elements) {
  if (value instanceof WebElement) {
    elements.push(value);
    return { __e2eElement: elements.length - 1 };
  }
  if (Array.isArray(value)) return value.map((item) => encodeArgs(item, elements));
  if (value && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype) {
    return Object.fromEntries(Object.entries(value).filter(([, item]) => item !== undefined).map(([key, item]) => [key, encodeArgs(item, elements)]));
  }
  return value === undefined ? null : value;
}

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

async function startDriver(timeoutMs) {
  const port = await freePort();
  const child = spawn(DRIVER, [`--port=${port}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  let output = '';
  child.stderr.on('data', (chunk) => (output += chunk));
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited (${child.exitCode}):\n${output}`);
    try {
      if ((await fetch(`${url}/status`)).ok) return { url, child };
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`WebKitWebDriver did not listen within ${timeoutMs} ms:\n${output}`);
    }
    await sleep(POLL_MS);
  }
}

// WebDriver's key names for the ones the journeys press.
const KEYS = {
  Tab: Key.TAB, Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Delete: Key.DELETE,
  ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, Space: Key.SPACE, ' ': Key.SPACE,
  Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Meta: Key.META,
  F1: Key.F1, F2: Key.F2, F3: Key.F3, F4: Key.F4, F5: Key.F5, F6: Key.F6, F7: Key.F7, F8: Key.F8, F9: Key.F9,
  F10: Key.F10, F11: Key.F11, F12: Key.F12,
};
const keyOf = (name) => {
  if (KEYS[name]) return KEYS[name];
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for "${name}"`);
};

// Commands of one session go one at a time, each in its page's window.
class Session {
  constructor(driver) {
    this.driver = driver;
    this._queue = Promise.resolve();
    this._window = null;
  }
  run(page, fn) {
    const next = this._queue.then(async () => {
      for (;;) {
        try {
          if (page && this._window !== page._handle) {
            await this.driver.switchTo().window(page._handle);
            this._window = page._handle;
          }
          return await fn(this.driver);
        } catch (error) {
          if (error.name !== 'UnexpectedAlertOpenError' || !page) throw error;
          await page._answerDialog();
        }
      }
    });
    this._queue = next.catch(() => {});
    return next;
  }
}

class Dialog {
  constructor(driver, message, settled) {
    this._driver = driver;
    this._message = message;
    this._settled = settled;
  }
  message() { return this._message; }
  type() { return 'confirm'; }
  defaultValue() { return ''; }
  async accept(text) {
    const alert = await this._driver.switchTo().alert();
    if (text !== undefined) await alert.sendKeys(text);
    await alert.accept();
    this._settled();
  }
  async dismiss() {
    await (await this._driver.switchTo().alert()).dismiss();
    this._settled();
  }
}

class FileChooser {
  constructor(page, element) {
    this._page = page;
    this._element = element;
  }
  element() { return this._element; }
  isMultiple() { return false; }
  // Files given as buffers are written out first: WebDriver uploads files by path.
  async setFiles(files) {
    const list = Array.isArray(files) ? files : [files];
    const paths = [];
    for (const file of list) {
      if (typeof file === 'string') paths.push(file);
      else {
        const folder = await mkdtemp(join(tmpdir(), 'velmora-upload-'));
        this._page._context._folders.push(folder);
        const path = join(folder, basename(file.name));
        await writeFile(path, file.buffer);
        paths.push(path);
      }
    }
    await this._page._session.run(this._page, () => this._element.sendKeys(paths.join('\n')));
  }
}

export class WebKitPage extends EventEmitter {
  constructor(context, handle) {
    super();
    this._context = context;
    this._session = context._session;
    this._handle = handle;
    this._timeout = context._timeout;
    this._pageErrors = [];
    this._dialogPoll = null;
    this.keyboard = {
      press: (combo) => this._press(combo),
      type: (text) => this._session.run(this, (driver) => driver.actions().sendKeys(text).perform()),
    };
    this.mouse = {
      move: (x, y) => this._session.run(this, (driver) => driver.actions().move({ origin: Origin.VIEWPORT, x: Math.round(x), y: Math.round(y) }).perform()),
      click: (x, y) => this._session.run(this, (driver) =>
        driver.actions().move({ origin: Origin.VIEWPORT, x: Math.round(x), y: Math.round(y) }).click().perform()),
    };
    // Dialogs block the page until answered: while someone listens, look for one now and then.
    this.on('newListener', (event) => {
      if (event === 'dialog' && !this._dialogPoll) {
        this._dialogPoll = setInterval(() => {
          this._session.run(this, async (driver) => {
            try {
              await driver.switchTo().alert();
            } catch {
              return;
            }
            await this._answerDialog();
          }).catch(() => {});
        }, 200);
      }
    });
  }

  context() { return this._context; }

  // Runs `fn(...args)` in the page (its source is sent), promises awaited; gives its value.
  async _call(fn, args) {
    const elements = [];
    const encoded = encodeArgs(args, elements);
    const run = typeof fn === 'function' ? `(${fn})(...decode(arguments[0]))` : `(0, eval)(${JSON.stringify(fn)})`;
    const body = `const done = arguments[arguments.length - 1];
      const elements = [...arguments].slice(1, -1);
      const decode = (v) => Array.isArray(v) ? v.map(decode)
        : v && typeof v === 'object' ? ('__e2eElement' in v ? elements[v.__e2eElement] : Object.fromEntries(Object.entries(v).map(([k, x]) => [k, decode(x)])))
        : v;
      const errors = () => (window.__e2e ? window.__e2e.takeErrors() : []);
      Promise.resolve().then(() => ${run})
        .then((v) => done({ v, u: v === undefined, errors: errors() }), (e) => done({ e: String(e && e.stack || e), errors: errors() }));`;
    const result = await this._session.run(this, (driver) => driver.executeAsyncScript(body, encoded, ...elements));
    this._notePageErrors(result?.errors ?? []);
    if (result?.e) throw new Error(`page.evaluate: ${result.e}`);
    return result?.u ? undefined : result?.v;
  }

  // Like `_call`, for the driver's own short synchronous reads; the finder is installed if missing.
  // The page's uncaught errors come back with every answer. WebKitWebDriver finds elements only
  // among a script's own arguments, not inside arrays: elements travel there, and marks in their place.
  async _exec(fn, ...args) {
    const elements = [];
    const encoded = encodeArgs(args, elements);
    const body = `if (!window.__e2e) { ${IN_PAGE} }
      const elements = [...arguments].slice(1);
      const decode = (v) => Array.isArray(v) ? v.map(decode)
        : v && typeof v === 'object' ? ('__e2eElement' in v ? elements[v.__e2eElement] : Object.fromEntries(Object.entries(v).map(([k, x]) => [k, decode(x)])))
        : v;
      return [(${fn})(...decode(arguments[0])), window.__e2e.takeErrors()];`;
    const [value, errors] = await this._session.run(this, (driver) => driver.executeScript(body, encoded, ...elements));
    this._notePageErrors(errors);
    return value;
  }

  _notePageErrors(errors) {
    this._pageErrors.push(...errors);
    for (const error of errors) this.emit('pageerror', new Error(error));
  }

  async _find(steps) {
    const found = await this._exec((s) => window.__e2e.query(s), steps);
    return found ?? [];
  }

  async _collectErrors() {
    try {
      this._notePageErrors(await this._session.run(this, (driver) => driver.executeScript('return window.__e2e ? window.__e2e.takeErrors() : []')));
    } catch {
      // the page is going away
    }
  }

  async _answerDialog() {
    const driver = this._session.driver;
    const message = await (await driver.switchTo().alert()).getText();
    let settle;
    const settled = new Promise((done) => (settle = done));
    const dialog = new Dialog(driver, message, settle);
    if (this.listenerCount('dialog') === 0) return dialog.dismiss();
    this.emit('dialog', dialog);
    await Promise.race([settled, sleep(this._timeout)]);
  }

  locator(selector, options) { return new Locator(this, []).locator(selector, options); }
  getByRole(role, options) { return new Locator(this, []).getByRole(role, options); }
  getByText(text, options) { return new Locator(this, []).getByText(text, options); }
  getByLabel(text, options) { return new Locator(this, []).getByLabel(text, options); }

  async goto(url) {
    await this._collectErrors();
    await this._session.run(this, (driver) => driver.get(url));
  }
  async reload() {
    await this._collectErrors();
    await this._session.run(this, (driver) => driver.navigate().refresh());
  }
  url() {
    return this._session.run(this, (driver) => driver.getCurrentUrl());
  }
  async waitForURL(matcher, { timeout } = {}) {
    const { urlMatches } = await import('./proxy.mjs');
    const deadline = Date.now() + (timeout ?? this._timeout);
    while (!urlMatches(matcher, await this.url())) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for the URL ${matcher}`);
      await sleep(POLL_MS);
    }
  }

  evaluate(fn, arg) {
    return this._call(fn, [arg]);
  }
  async waitForFunction(fn, arg, { timeout, polling } = {}) {
    const deadline = Date.now() + (timeout ?? this._timeout);
    for (;;) {
      const value = await this._call(fn, [arg]);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${String(fn).slice(0, 200)}`);
      await sleep(typeof polling === 'number' ? polling : POLL_MS);
    }
  }
  waitForTimeout(ms) {
    return sleep(ms);
  }

  async waitForEvent(event, options = {}) {
    const timeout = (typeof options === 'object' ? options.timeout : undefined) ?? this._timeout;
    if (event === 'filechooser') return this._waitForFileChooser(timeout);
    return new Promise((resolveEvent, reject) => {
      const timer = setTimeout(() => reject(new Error(`timed out waiting for the ${event} event`)), timeout);
      this.once(event, (value) => {
        clearTimeout(timer);
        resolveEvent(value);
      });
    });
  }
  // The engine's file dialog would need a person: the page's opening of a file input is noted
  // in the page instead (see the context's first script), and the files are given by path.
  async _waitForFileChooser(timeout) {
    await this._exec(() => (window.__e2eFileInputs = []));
    const deadline = Date.now() + timeout;
    for (;;) {
      const element = await this._exec(() => window.__e2eFileInputs.shift() ?? null);
      if (element) return new FileChooser(this, element);
      if (Date.now() > deadline) throw new Error('timed out waiting for a file chooser');
      await sleep(POLL_MS);
    }
  }

  addInitScript(script, arg) {
    return this._context.addInitScript(script, arg);
  }
  async addScriptTag({ content }) {
    await this._exec((source) => {
      const script = document.createElement('script');
      script.textContent = source;
      document.head.append(script);
    }, content);
  }

  route(matcher, handler) { return this._context.route(matcher, handler); }
  unroute(matcher, handler) { return this._context.unroute(matcher, handler); }

  async setViewportSize({ width, height }) {
    await this._session.run(this, async (driver) => {
      for (let tries = 0; tries < 3; tries += 1) {
        const inner = await driver.executeScript('return [innerWidth, innerHeight]');
        if (inner[0] === width && inner[1] === height) return;
        const rect = await driver.manage().window().getRect();
        await driver.manage().window().setRect({ width: rect.width + width - inner[0], height: rect.height + height - inner[1] });
      }
    });
  }
  viewportSize() {
    return this._session.run(this, async (driver) => {
      const [width, height] = await driver.executeScript('return [innerWidth, innerHeight]');
      return { width, height };
    });
  }

  async screenshot({ path } = {}) {
    const png = Buffer.from(await this._session.run(this, (driver) => driver.takeScreenshot()), 'base64');
    if (path) await writeFile(path, png);
    return png;
  }

  async emulateMedia() {
    throw new Error('WebKitGTK through WebDriver cannot emulate media features');
  }

  async _press(combo) {
    const parts = combo === '+' ? ['+'] : combo.split('+');
    const keys = parts.map(keyOf);
    const modifiers = keys.slice(0, -1);
    const key = keys.at(-1);
    await this._session.run(this, (driver) => {
      let actions = driver.actions();
      for (const modifier of modifiers) actions = actions.keyDown(modifier);
      actions = actions.keyDown(key).keyUp(key);
      for (const modifier of [...modifiers].reverse()) actions = actions.keyUp(modifier);
      return actions.perform();
    });
  }

  async close() {
    clearInterval(this._dialogPoll);
    this._dialogPoll = null;
    this._context._pages.delete(this);
    if (this._context._pages.size === 0) return this._context.close();
    await this._session.run(this, (driver) => driver.close()).catch(() => {});
    this._session._window = null;
  }
}

// What the context's first script does in every document: the finder, and the notes the driver
// reads back (file inputs opened, permissions given).
function contextPrelude({ permissions, geolocation }) {
  const parts = [IN_PAGE];
  parts.push(`(() => {
    const note = (input) => { (window.__e2eFileInputs ??= []).push(input); };
    const click = HTMLInputElement.prototype.click;
    HTMLInputElement.prototype.click = function () {
      if (this.type === 'file' && window.__e2eFileInputs) return note(this);
      return click.call(this);
    };
    document.addEventListener('click', (event) => {
      const input = event.target instanceof HTMLInputElement && event.target.type === 'file' ? event.target : null;
      if (input && window.__e2eFileInputs) { event.preventDefault(); note(input); }
    }, true);
  })();`);
  // The engine asks its embedder, here the MiniBrowser, which holds the question for a person who
  // is not there: the answer the journey gave (grantPermissions, setGeolocation) stands in, read
  // at each call, and no answer is a refusal, as in a browser nobody grants anything.
  parts.push(`(() => {
    window.__e2eGrants = ${JSON.stringify({ permissions: [...permissions], geolocation })};
    const granted = (name) => window.__e2eGrants.permissions.includes(name);
    Object.defineProperty(Notification, 'permission', { get: () => (granted('notifications') ? 'granted' : 'denied'), configurable: true });
    Notification.requestPermission = (callback) => {
      const answer = granted('notifications') ? 'granted' : 'denied';
      callback?.(answer);
      return Promise.resolve(answer);
    };
    const answer = (ok, fail) => setTimeout(() => {
      const where = window.__e2eGrants.geolocation;
      if (granted('geolocation') && where) {
        ok({ coords: { accuracy: 0, altitude: null, altitudeAccuracy: null, heading: null, speed: null, ...where }, timestamp: Date.now() });
      } else {
        fail?.({ code: 1, message: 'User denied Geolocation', PERMISSION_DENIED: 1, POSITION_UNAVAILABLE: 2, TIMEOUT: 3 });
      }
    });
    navigator.geolocation.getCurrentPosition = (ok, fail) => answer(ok, fail);
    navigator.geolocation.watchPosition = (ok, fail) => (answer(ok, fail), 1);
    navigator.geolocation.clearWatch = () => {};
  })();`);
  return parts.join('\n');
}

export class WebKitContext extends EventEmitter {
  constructor({ session, proxy, driverProcess, timeout }) {
    super();
    this._session = session;
    this._proxy = proxy;
    this._driverProcess = driverProcess;
    this._timeout = timeout;
    this._pages = new Set();
    this._initScripts = [];
    this._permissions = new Set();
    this._geolocation = null;
    this._folders = [];
    this._closed = false;
  }

  _documentPrelude() {
    return [contextPrelude({ permissions: this._permissions, geolocation: this._geolocation }), ...this._initScripts].join('\n;\n');
  }
  _emitNetwork(event, value) {
    this.emit(event, value);
    for (const page of this._pages) page.emit(event, value);
  }

  pages() { return [...this._pages]; }

  async newPage() {
    const handle = await this._session.run(null, async (driver) => {
      await driver.switchTo().newWindow('window');
      const opened = await driver.getWindowHandle();
      this._session._window = opened;
      return opened;
    });
    const page = new WebKitPage(this, handle);
    this._pages.add(page);
    return page;
  }

  async addInitScript(script, arg) {
    let source;
    if (typeof script === 'function') source = `(${script})(${arg === undefined ? '' : JSON.stringify(arg)});`;
    else if (typeof script === 'string') source = script;
    else source = script.content;
    this._initScripts.push(source);
  }
  async grantPermissions(permissions) {
    for (const permission of permissions) this._permissions.add(permission);
    await this._tellGrants();
  }
  async clearPermissions() {
    this._permissions.clear();
    await this._tellGrants();
  }
  async setGeolocation(position) {
    this._geolocation = position;
    await this._tellGrants();
  }
  // Pages already open see the answers from now on too.
  async _tellGrants() {
    const grants = { permissions: [...this._permissions], geolocation: this._geolocation };
    for (const page of this._pages) {
      await page._exec((value) => void (window.__e2eGrants = value), grants).catch(() => {});
    }
  }
  async route(matcher, handler) {
    this._proxy.route(matcher, handler);
  }
  async unroute(matcher, handler) {
    this._proxy.unroute(matcher, handler);
  }
  async newCDPSession() {
    throw new Error('WebKitGTK has no Chrome DevTools Protocol');
  }
  setDefaultTimeout(timeout) {
    this._timeout = timeout;
  }
  setDefaultNavigationTimeout() {}

  async close() {
    if (this._closed) return;
    this._closed = true;
    for (const page of this._pages) clearInterval(page._dialogPoll);
    this._pages.clear();
    await this._session.driver.quit().catch(() => {});
    this._driverProcess.kill('SIGTERM');
    await this._proxy.close();
    for (const folder of this._folders) await rm(folder, { recursive: true, force: true });
  }
}

/** A MiniBrowser in automation mode with a fresh (ephemeral) profile and one page. */
export async function launchWebKit({ width, height, launchTimeout, stepTimeout }) {
  const { url, child } = await startDriver(launchTimeout);
  let context;
  const proxy = await startProxy({
    initScripts: () => context._documentPrelude(),
    emit: (event, value) => context?._emitNetwork(event, value),
  });
  try {
    const driver = await new Builder()
      .usingServer(url)
      .withCapabilities({
        browserName: 'MiniBrowser',
        // The browser's own proxy option, for every scheme (WebDriver's proxy capability reaches
        // only http here); the proxy's certificate, for the https requests it opens, is accepted.
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', `--proxy=http://${proxy.address}`, '--ignore-tls-errors', ...HOST_SETTINGS] },
        unhandledPromptBehavior: 'ignore',
      })
      .build();
    await driver.manage().setTimeouts({ script: 60_000, pageLoad: 30_000 });
    const session = new Session(driver);
    context = new WebKitContext({ session, proxy, driverProcess: child, timeout: stepTimeout });
    const handle = await driver.getWindowHandle();
    session._window = handle;
    const page = new WebKitPage(context, handle);
    context._pages.add(page);
    await page.setViewportSize({ width, height });
    return { context, page, pageErrors: page._pageErrors };
  } catch (error) {
    child.kill('SIGKILL');
    await proxy.close();
    throw error;
  }
}

export { wire };
