// The part of the WebKitGTK driver that runs in the page: it finds elements the way the journeys'
// locators describe them (CSS, ARIA role and accessible name, text, label), since WebDriver finds
// by CSS and XPath alone, and records the page's uncaught errors. It is sent as source text, so it
// uses nothing from outside this function.
export function installInPage() {
  if (window.__e2e) return;
  const errors = [];
  window.addEventListener('error', (event) => errors.push(String(event.error?.stack ?? event.message)));
  window.addEventListener('unhandledrejection', (event) => errors.push(String(event.reason?.stack ?? event.reason)));

  const normalize = (text) => (text ?? '').replace(/[\s\u200b]+/g, ' ').trim();
  const toMatcher = (wanted, exact) => {
    if (wanted && typeof wanted === 'object' && 'regex' in wanted) {
      const pattern = new RegExp(wanted.regex, wanted.flags);
      return (text) => {
        pattern.lastIndex = 0;
        return pattern.test(normalize(text));
      };
    }
    const target = normalize(String(wanted));
    if (exact) return (text) => normalize(text) === target;
    const lower = target.toLowerCase();
    return (text) => normalize(text).toLowerCase().includes(lower);
  };

  const isVisible = (element) => {
    if (!element.isConnected) return false;
    const style = getComputedStyle(element);
    if (style.visibility !== 'visible') return false;
    if (style.display === 'contents') return [...element.children].some(isVisible);
    const rect = element.getBoundingClientRect();
    return rect.width > 0 && rect.height > 0;
  };
  // Hidden from assistive technology: outside the rendering or under aria-hidden.
  const isHiddenForAccess = (element) => {
    for (let node = element; node; node = node.parentElement) {
      if (node.getAttribute('aria-hidden') === 'true' || node.hidden) return true;
      const style = getComputedStyle(node);
      if (style.display === 'none') return true;
      if (node === element && style.visibility !== 'visible') return true;
    }
    return false;
  };

  const implicitRole = (element) => {
    const tag = element.localName;
    const type = (element.getAttribute('type') ?? '').toLowerCase();
    switch (tag) {
      case 'a':
      case 'area':
        return element.hasAttribute('href') ? 'link' : null;
      case 'button':
        return 'button';
      case 'input':
        if (['button', 'submit', 'reset', 'image'].includes(type)) return 'button';
        if (type === 'checkbox') return 'checkbox';
        if (type === 'radio') return 'radio';
        if (type === 'range') return 'slider';
        if (type === 'number') return 'spinbutton';
        if (type === 'search') return element.hasAttribute('list') ? 'combobox' : 'searchbox';
        if (type === 'hidden') return null;
        return element.hasAttribute('list') ? 'combobox' : 'textbox';
      case 'textarea':
        return 'textbox';
      case 'select':
        return element.multiple || element.size > 1 ? 'listbox' : 'combobox';
      case 'option':
        return 'option';
      case 'h1': case 'h2': case 'h3': case 'h4': case 'h5': case 'h6':
        return 'heading';
      case 'dialog':
        return 'dialog';
      case 'progress':
        return 'progressbar';
      case 'nav':
        return 'navigation';
      case 'main':
        return 'main';
      case 'aside':
        return 'complementary';
      case 'header':
        return element.closest('article, aside, main, nav, section') ? null : 'banner';
      case 'footer':
        return element.closest('article, aside, main, nav, section') ? null : 'contentinfo';
      case 'section':
        return element.hasAttribute('aria-label') || element.hasAttribute('aria-labelledby') ? 'region' : null;
      case 'form':
        return 'form';
      case 'ul': case 'ol':
        return 'list';
      case 'li':
        return 'listitem';
      case 'table':
        return 'table';
      case 'tr':
        return 'row';
      case 'td':
        return 'cell';
      case 'th':
        return 'columnheader';
      case 'img':
        return element.getAttribute('alt') === '' ? 'presentation' : 'img';
      case 'article':
        return 'article';
      case 'fieldset':
        return 'group';
      case 'output':
        return 'status';
      case 'hr':
        return 'separator';
      default:
        return null;
    }
  };
  const roleOf = (element) => {
    const explicit = (element.getAttribute('role') ?? '').trim().split(/\s+/)[0];
    return explicit || implicitRole(element);
  };
  const headingLevel = (element) => {
    const aria = Number(element.getAttribute('aria-level'));
    if (aria) return aria;
    const match = /^h([1-6])$/.exec(element.localName);
    return match ? Number(match[1]) : 2;
  };

  const NAME_FROM_CONTENT = new Set(['button', 'link', 'heading', 'cell', 'columnheader', 'option', 'tab',
    'menuitem', 'checkbox', 'radio', 'switch', 'tooltip', 'treeitem', 'row', 'listitem']);
  const labelsOf = (element) => {
    const labels = [];
    if (element.labels) labels.push(...element.labels);
    return labels;
  };
  // The accessible name, after the steps of the W3C computation the page relies on.
  const accessibleName = (element, walking = false, seen = new Set()) => {
    if (seen.has(element)) return '';
    seen.add(element);
    if (walking && isHiddenForAccess(element)) return '';
    const labelledBy = element.getAttribute('aria-labelledby');
    if (labelledBy && !walking) {
      const parts = labelledBy.split(/\s+/).map((id) => document.getElementById(id)).filter(Boolean);
      if (parts.length) return normalize(parts.map((part) => accessibleName(part, true, seen)).join(' '));
    }
    const ariaLabel = normalize(element.getAttribute('aria-label'));
    if (ariaLabel) return ariaLabel;
    const tag = element.localName;
    if (['input', 'textarea', 'select'].includes(tag)) {
      const type = (element.getAttribute('type') ?? '').toLowerCase();
      if (tag === 'input' && ['button', 'submit', 'reset'].includes(type)) {
        return normalize(element.value || (type === 'submit' ? 'Submit' : type === 'reset' ? 'Reset' : ''));
      }
      const fromLabels = labelsOf(element).map((label) => contentName(label, seen)).join(' ');
      if (normalize(fromLabels)) return normalize(fromLabels);
      if (walking) return normalize(tag === 'select' ? element.selectedOptions[0]?.textContent : element.value);
      return normalize(element.getAttribute('title') || element.getAttribute('placeholder'));
    }
    if (tag === 'img') return normalize(element.getAttribute('alt') || element.getAttribute('title'));
    if (tag === 'fieldset') {
      const legend = element.querySelector(':scope > legend');
      if (legend) return contentName(legend, seen);
    }
    if (tag === 'table') {
      const caption = element.querySelector(':scope > caption');
      if (caption) return contentName(caption, seen);
    }
    if (walking || NAME_FROM_CONTENT.has(roleOf(element))) {
      const fromContent = contentName(element, seen);
      if (fromContent) return fromContent;
    }
    return normalize(element.getAttribute('title'));
  };
  const contentName = (element, seen) => {
    const parts = [];
    for (const child of element.childNodes) {
      if (child.nodeType === Node.TEXT_NODE) parts.push(child.textContent);
      else if (child.nodeType === Node.ELEMENT_NODE && !['script', 'style', 'template'].includes(child.localName)) {
        const display = getComputedStyle(child).display;
        const inline = display.startsWith('inline') || display === 'contents';
        const name = accessibleName(child, true, seen);
        parts.push(inline ? name : ` ${name} `);
      }
    }
    if (element.shadowRoot) return normalize(parts.join(''));
    return normalize(parts.join(''));
  };

  const SKIPPED_TEXT = new Set(['script', 'style', 'noscript', 'template', 'head']);
  const elementText = (element) => {
    if (element.localName === 'input' && ['button', 'submit', 'reset'].includes(element.type)) return element.value;
    return element.textContent ?? '';
  };
  const allElements = (scope) => [...scope.querySelectorAll('*')].filter((element) => !SKIPPED_TEXT.has(element.localName)
    && !element.closest('head, script, style, noscript, template'));

  // Each step narrows the elements found so far, as the journeys' chained locators do.
  const apply = (found, step) => {
    switch (step.kind) {
      case 'css':
        return unique(found.flatMap((scope) => [...scope.querySelectorAll(step.selector)]));
      case 'role': {
        const nameMatches = step.name === undefined ? null : toMatcher(step.name, step.exact);
        return unique(found.flatMap((scope) => allElements(scope).filter((element) => {
          if (roleOf(element) !== step.role) return false;
          if (!step.includeHidden && isHiddenForAccess(element)) return false;
          if (step.level !== undefined && headingLevel(element) !== step.level) return false;
          if (step.disabled !== undefined && (element.disabled || element.getAttribute('aria-disabled') === 'true') !== step.disabled) return false;
          if (step.checked !== undefined && (element.checked || element.getAttribute('aria-checked') === 'true') !== step.checked) return false;
          if (step.pressed !== undefined && (element.getAttribute('aria-pressed') === 'true') !== step.pressed) return false;
          if (step.selected !== undefined && (element.selected || element.getAttribute('aria-selected') === 'true') !== step.selected) return false;
          if (step.expanded !== undefined && (element.getAttribute('aria-expanded') === 'true') !== step.expanded) return false;
          return !nameMatches || nameMatches(accessibleName(element));
        })));
      }
      case 'text': {
        const matches = toMatcher(step.text, step.exact);
        // The innermost elements whose text matches, as a reader would point at them.
        // The scope itself counts too, as in playwright.
        const withScope = (scope) => (scope instanceof Element ? [scope, ...allElements(scope)] : allElements(scope));
        return unique(found.flatMap((scope) => withScope(scope).filter((element) => matches(elementText(element))
          && ![...element.children].some((child) => !SKIPPED_TEXT.has(child.localName) && matches(elementText(child))))));
      }
      case 'label': {
        const matches = toMatcher(step.text, step.exact);
        return unique(found.flatMap((scope) => allElements(scope).filter((element) => {
          const aria = element.getAttribute('aria-label');
          if (aria && matches(aria)) return true;
          const labelledBy = element.getAttribute('aria-labelledby');
          if (labelledBy && matches(labelledBy.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '))) return true;
          return labelsOf(element).some((label) => matches(label.textContent));
        })));
      }
      case 'filter': {
        let kept = found;
        if (step.hasText !== undefined) kept = kept.filter((element) => toMatcher(step.hasText, false)(elementText(element)));
        if (step.hasNotText !== undefined) kept = kept.filter((element) => !toMatcher(step.hasNotText, false)(elementText(element)));
        if (step.has) kept = kept.filter((element) => query(step.has, [element]).length > 0);
        if (step.hasNot) kept = kept.filter((element) => query(step.hasNot, [element]).length === 0);
        if (step.visible !== undefined) kept = kept.filter((element) => isVisible(element) === step.visible);
        return kept;
      }
      case 'nth': {
        const element = step.index < 0 ? found[found.length + step.index] : found[step.index];
        return element ? [element] : [];
      }
      default:
        throw new Error(`unknown locator step ${step.kind}`);
    }
  };
  const unique = (elements) => {
    const set = new Set(elements);
    // Document order, as a query over the whole page gives.
    return [...set].sort((a, b) => (a === b ? 0 : a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
  };
  const query = (steps, scopes = [document]) => steps.reduce(apply, scopes);

  window.__e2e = {
    query,
    isVisible,
    takeErrors: () => errors.splice(0),
  };
}
