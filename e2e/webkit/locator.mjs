// Locators for the WebKitGTK driver: the part of playwright's Locator that the journeys use, with
// its meaning (lazy, strict for actions, every action and read waits for its element), over
// WebDriver. A locator is a list of steps that the in-page finder applies one after the other.

const POLL_MS = 50;

// Regular expressions do not survive JSON: they travel as their source and flags.
export const wire = (value) => (value instanceof RegExp ? { regex: value.source, flags: value.flags } : value);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export class Locator {
  constructor(page, steps) {
    this._page = page;
    this._steps = steps;
  }

  toString() {
    return `locator(${JSON.stringify(this._steps)})`;
  }

  _with(...steps) {
    return new Locator(this._page, [...this._steps, ...steps]);
  }

  locator(selector, options = {}) {
    const inner = selector instanceof Locator ? selector._steps : [{ kind: 'css', selector }];
    return this._with(...inner, ...filterSteps(options));
  }
  getByRole(role, options = {}) {
    return this._with({ kind: 'role', role, ...options, name: options.name === undefined ? undefined : wire(options.name) });
  }
  getByText(text, { exact = false } = {}) {
    return this._with({ kind: 'text', text: wire(text), exact });
  }
  getByLabel(text, { exact = false } = {}) {
    return this._with({ kind: 'label', text: wire(text), exact });
  }
  filter(options = {}) {
    return this._with(...filterSteps(options));
  }
  first() {
    return this._with({ kind: 'nth', index: 0 });
  }
  last() {
    return this._with({ kind: 'nth', index: -1 });
  }
  nth(index) {
    return this._with({ kind: 'nth', index });
  }

  /** The elements found now, as WebDriver elements. */
  _find() {
    return this._page._find(this._steps);
  }

  // Waits until exactly one element is found, visible and enabled as asked, then returns it.
  // Each look is one script: finding and judging in the same turn of the page.
  async _one({ timeout, visible = true, enabled = false, what = 'be visible' } = {}) {
    const deadline = Date.now() + (timeout ?? this._page._timeout);
    for (;;) {
      const [count, element, ready] = await this._page._exec(
        (steps, wantVisible, wantEnabled) => {
          const found = window.__e2e.query(steps);
          if (found.length !== 1) return [found.length, null, false];
          const [el] = found;
          const isEnabled = !el.matches(':disabled') && el.getAttribute('aria-disabled') !== 'true';
          return [1, el, (!wantVisible || window.__e2e.isVisible(el)) && (!wantEnabled || isEnabled)];
        },
        this._steps,
        visible,
        enabled,
      );
      if (count > 1) throw new Error(`strict mode violation: ${this} resolved to ${count} elements`);
      if (ready) return element;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${this} to ${what}`);
      await sleep(POLL_MS);
    }
  }

  async waitFor({ state = 'visible', timeout } = {}) {
    const deadline = Date.now() + (timeout ?? this._page._timeout);
    for (;;) {
      const done = await this._page._exec(
        (steps, wanted) => {
          const found = window.__e2e.query(steps);
          if (wanted === 'attached') return found.length > 0;
          if (wanted === 'detached') return found.length === 0;
          const visible = found.some((el) => window.__e2e.isVisible(el));
          return wanted === 'visible' ? visible : !visible;
        },
        this._steps,
        state,
      );
      if (done) return;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${this} to be ${state}`);
      await sleep(POLL_MS);
    }
  }

  async count() {
    return (await this._find()).length;
  }

  async all() {
    const count = await this.count();
    return Array.from({ length: count }, (_, index) => this.nth(index));
  }

  async click({ position, force = false, timeout } = {}) {
    const deadline = Date.now() + (timeout ?? this._page._timeout);
    for (;;) {
      const element = await this._one({ timeout: Math.max(0, deadline - Date.now()), enabled: !force, what: 'be clickable' });
      try {
        await this._page._session.run(this._page, async (driver) => {
          if (!position && !force) return element.click();
          const rect = await element.getRect();
          const at = position ?? { x: rect.width / 2, y: rect.height / 2 };
          await driver.executeScript('arguments[0].scrollIntoView({ block: "center", inline: "center" })', element);
          return driver.actions().move({ origin: element, x: Math.round(at.x - rect.width / 2), y: Math.round(at.y - rect.height / 2) }).click().perform();
        });
        return;
      } catch (error) {
        // Covered for a moment, or redrawn between finding and clicking: try again, as playwright does.
        if (!/intercepted|not interactable|stale|no such element/i.test(`${error.name} ${error.message}`) || Date.now() > deadline) throw error;
        await sleep(POLL_MS);
      }
    }
  }

  async fill(value, { timeout } = {}) {
    const element = await this._one({ timeout, enabled: true, what: 'be editable' });
    // Emptied as the page's own input handler sees it, then typed key by key.
    await this._page._exec((el) => {
      el.focus();
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;
      setter.call(el, '');
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, element);
    if (value !== '') await this._page._session.run(this._page, () => element.sendKeys(String(value)));
  }

  async press(key, { timeout } = {}) {
    const element = await this._one({ timeout });
    await this._page._exec((el) => el.focus(), element);
    await this._page.keyboard.press(key);
  }

  async focus({ timeout } = {}) {
    const element = await this._one({ timeout });
    await this._page._exec((el) => el.focus(), element);
  }

  async blur({ timeout } = {}) {
    const element = await this._one({ timeout, visible: false });
    await this._page._exec((el) => el.blur(), element);
  }

  async selectOption(values, { timeout } = {}) {
    const element = await this._one({ timeout, enabled: true, what: 'be selectable' });
    const wanted = (Array.isArray(values) ? values : [values]).map((v) => (typeof v === 'string' ? { value: v, label: v } : v));
    const deadline = Date.now() + (timeout ?? this._page._timeout);
    for (;;) {
      const chosen = await this._page._exec(
        (select, want) => {
          const options = [...select.options];
          const picks = want.map((w) => options.find((o, i) => (w.value !== undefined && o.value === w.value)
            || (w.label !== undefined && o.label === w.label) || (w.index !== undefined && i === w.index)));
          if (picks.some((pick) => !pick)) return null;
          for (const option of options) option.selected = picks.includes(option);
          select.dispatchEvent(new Event('input', { bubbles: true }));
          select.dispatchEvent(new Event('change', { bubbles: true }));
          return picks.map((pick) => pick.value);
        },
        element,
        wanted,
      );
      if (chosen) return chosen;
      if (Date.now() > deadline) throw new Error(`timed out waiting for options ${JSON.stringify(wanted)} in ${this}`);
      await sleep(POLL_MS);
    }
  }

  async dispatchEvent(type, init = {}, { timeout } = {}) {
    const element = await this._one({ timeout, visible: false });
    await this._page._exec((el, t, i) => el.dispatchEvent(new Event(t, { bubbles: true, cancelable: true, ...i })), element, type, init);
  }

  async scrollIntoViewIfNeeded({ timeout } = {}) {
    const element = await this._one({ timeout });
    await this._page._exec((el) => el.scrollIntoView({ block: 'center' }), element);
  }

  async textContent({ timeout } = {}) {
    return this._read((el) => el.textContent, timeout);
  }
  async innerText({ timeout } = {}) {
    return this._read((el) => el.innerText, timeout);
  }
  async innerHTML({ timeout } = {}) {
    return this._read((el) => el.innerHTML, timeout);
  }
  async inputValue({ timeout } = {}) {
    return this._read((el) => el.value, timeout);
  }
  async getAttribute(name, { timeout } = {}) {
    return this._read((el, attribute) => el.getAttribute(attribute), timeout, name);
  }
  async isDisabled({ timeout } = {}) {
    return this._read((el) => el.matches(':disabled') || el.getAttribute('aria-disabled') === 'true', timeout);
  }
  async isEnabled(options) {
    return !(await this.isDisabled(options));
  }
  async isChecked({ timeout } = {}) {
    return this._read((el) => el.checked ?? el.getAttribute('aria-checked') === 'true', timeout);
  }
  async boundingBox({ timeout } = {}) {
    return this._read((el) => {
      if (!window.__e2e.isVisible(el)) return null;
      const { x, y, width, height } = el.getBoundingClientRect();
      return { x, y, width, height };
    }, timeout);
  }

  // Does not wait, as in playwright.
  async isVisible() {
    const elements = await this._find();
    if (elements.length > 1) throw new Error(`strict mode violation: ${this} resolved to ${elements.length} elements`);
    return elements.length === 1 && (await this._page._exec((el) => window.__e2e.isVisible(el), elements[0]));
  }
  async isHidden() {
    return !(await this.isVisible());
  }

  async allTextContents() {
    return this._page._exec((els) => els.map((el) => el.textContent), await this._find());
  }
  async allInnerTexts() {
    return this._page._exec((els) => els.map((el) => el.innerText), await this._find());
  }

  async evaluate(fn, arg, { timeout } = {}) {
    const element = await this._one({ timeout, visible: false, what: 'be attached' });
    return this._page._call(fn, [element, arg]);
  }
  async evaluateAll(fn, arg) {
    return this._page._call(fn, [await this._find(), arg]);
  }

  async screenshot({ path } = {}) {
    const element = await this._one({});
    return this._page._session.run(this._page, async () => {
      const png = Buffer.from(await element.takeScreenshot(true), 'base64');
      if (path) await (await import('node:fs/promises')).writeFile(path, png);
      return png;
    });
  }

  // Reads from the one element found once it is attached.
  async _read(fn, timeout, arg) {
    const element = await this._one({ timeout, visible: false, what: 'be attached' });
    return this._page._exec(fn, element, arg);
  }
}

function filterSteps({ hasText, hasNotText, has, hasNot, visible } = {}) {
  const step = { kind: 'filter' };
  if (hasText !== undefined) step.hasText = wire(hasText);
  if (hasNotText !== undefined) step.hasNotText = wire(hasNotText);
  if (has) step.has = has._steps;
  if (hasNot) step.hasNot = hasNot._steps;
  if (visible !== undefined) step.visible = visible;
  return Object.keys(step).length > 1 ? [step] : [];
}
