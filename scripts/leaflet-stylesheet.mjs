// Leaflet's stylesheet without what the page never shows: the page has no layers or scale control,
// no tooltips and no image overlays, gives every marker its own icon, and never runs in the old
// Internet Explorer that the "oldie" and VML rules serve. Inlined, the layers button and default
// marker pictures alone would cost more than the rest of the stylesheet.

// A selector naming one of these classes matches nothing on the page. The tooltip pane stays: every
// map makes it.
const UNUSED_CLASS = /\.(?:leaflet-control-layers[\w-]*|leaflet-control-scale[\w-]*|leaflet-tooltip(?!-pane)[\w-]*|leaflet-oldie|leaflet-vml-shape|lvml|leaflet-image-layer|leaflet-default-icon-path)(?![\w-])/;

// Removes the selectors that name an unused class, and the rules left with none.
function withoutUnusedRules(css) {
  let out = '';
  let at = 0;
  while (at < css.length) {
    const open = css.indexOf('{', at);
    if (open < 0) return out + css.slice(at);
    const prelude = css.slice(at, open).trim();
    let depth = 1;
    let close = open + 1;
    for (; depth > 0; close += 1) {
      if (close >= css.length) throw new Error('Leaflet stylesheet: unbalanced braces');
      if (css[close] === '{') depth += 1;
      else if (css[close] === '}') depth -= 1;
    }
    const body = css.slice(open + 1, close - 1);
    if (prelude.startsWith('@')) {
      const inner = withoutUnusedRules(body);
      if (inner.trim()) out += `${prelude}{${inner}}`;
    } else {
      const selectors = prelude.split(',').map((s) => s.trim()).filter((s) => !UNUSED_CLASS.test(s));
      if (selectors.length > 0) out += `${selectors.join(',')}{${body}}`;
    }
    at = close;
  }
  return out;
}

/** `css` (Leaflet 1.9's leaflet.css) with the rules the page cannot use left out. */
export function trimLeafletStylesheet(css) {
  const trimmed = withoutUnusedRules(css.replace(/\/\*[\s\S]*?\*\//g, ''));
  // A picture left would be inlined into the page: a newer Leaflet must be looked at again.
  if (/url\(\s*['"]?images\//.test(trimmed)) throw new Error('Leaflet stylesheet: a picture is still used');
  return trimmed;
}
