import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { trimLeafletStylesheet } from './leaflet-stylesheet.mjs';

const leafletCss = readFileSync(createRequire(import.meta.url).resolve('leaflet/dist/leaflet.css'), 'utf8');

// Each rule of a flat stylesheet as [selectors, declarations], whitespace squeezed.
function rules(css) {
  return [...css.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/([^{}]+)\{([^{}]*)\}/g)]
    .map(([, selectors, body]) => [selectors.split(',').map((s) => s.trim()).join(','), body.replace(/\s+/g, ' ').trim()]);
}

describe("trimming Leaflet's stylesheet", () => {
  const trimmed = trimLeafletStylesheet(leafletCss);

  it('leaves out the pictures, the layers and scale controls, tooltips, image overlays and old IE', () => {
    expect(trimmed).not.toMatch(/url\(\s*['"]?images\//);
    expect(trimmed).not.toMatch(/leaflet-control-layers|leaflet-control-scale|leaflet-tooltip(?!-pane)|leaflet-oldie|lvml|leaflet-image-layer/);
  });

  it.each([
    ['.leaflet-tooltip-pane', 'z-index: 650;'],
    ['.leaflet-popup-content-wrapper,.leaflet-popup-tip', null],
    ['.leaflet-touch .leaflet-bar', null],
    ['.leaflet-control-attribution a', null],
    ['.leaflet-control-zoom-in,.leaflet-control-zoom-out', null],
    ['.leaflet-pane,.leaflet-tile,.leaflet-marker-icon,.leaflet-marker-shadow,.leaflet-tile-container,.leaflet-pane > svg,.leaflet-pane > canvas,.leaflet-zoom-box,.leaflet-layer', 'position: absolute; left: 0; top: 0;'],
  ])('keeps the rule for %s', (selectors, body) => {
    const found = rules(trimmed).filter(([s]) => s === selectors);
    expect(found.length).toBeGreaterThan(0);
    if (body) expect(found.map(([, b]) => b)).toContain(body);
  });

  it('keeps every rule of the parts the page uses, declarations unchanged, and the print rule', () => {
    const kept = new Set(rules(trimmed).map(([s, b]) => `${s}{${b}}`));
    const used = rules(leafletCss).filter(([s]) => !/layers|scale|tooltip(?!-pane)|oldie|vml|image-layer|default-icon|retina/.test(s));
    expect(used.length).toBeGreaterThan(60);
    for (const [s, b] of used) expect(kept).toContain(`${s}{${b}}`);
    expect(trimmed).toMatch(/@media print\s*\{\s*\.leaflet-control\s*\{/);
  });

  it('refuses a stylesheet that still shows one of its pictures', () => {
    expect(() => trimLeafletStylesheet('.leaflet-bar a { background-image: url(images/arrow.png); }')).toThrow(/picture/);
  });
});
