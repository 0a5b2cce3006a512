import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { contrast, hslTriple, over, tokensOf } from '../test/contrast';
import type { Rgb } from '../test/contrast';

// Every pairing of text (or focus ring) and background that the stylesheet draws, checked in both
// themes against WCAG 2.2 AA: 4.5:1 for text, 3:1 for the focus ring against what it surrounds.
const css = readFileSync(resolve(__dirname, '../styles.css'), 'utf8');
const light = tokensOf(css, ':root');
const themes = { light, dark: { ...light, ...tokensOf(css, "[data-theme='dark']") } };

type Paint = string | { token: string; alpha: number; over: string };
const WHITE: Rgb = [255, 255, 255];

const text = 4.5;
const ring = 3;
const pairs: [what: string, foreground: Paint, background: Paint, minimum: number][] = [
  ['body text', 'foreground', 'background', text],
  ['text on cards and fields', 'foreground', 'surface', text],
  ['secondary text', 'muted-foreground', 'background', text],
  ['secondary text on cards', 'muted-foreground', 'surface', text],
  ['the sign-in mode track', 'muted-foreground', 'surface-muted', text],
  ['muted badge', 'muted-foreground', 'muted', text],
  ...(['info', 'warning', 'success'] as const).flatMap((tone) =>
    (['surface', 'background'] as const).map(
      (under): [string, Paint, Paint, number] => [`${tone} badge on ${under}`, tone, { token: tone, alpha: 0.1, over: under }, text],
    ),
  ),
  ...(['accent', 'danger'] as const).flatMap((tone) =>
    (['surface', 'background'] as const).map(
      (under): [string, Paint, Paint, number] => [`${tone} badge on ${under}`, `${tone}-text`, { token: tone, alpha: 0.1, over: under }, text],
    ),
  ),
  ['error text on cards', 'danger-text', 'surface', text],
  ['error text on the page', 'danger-text', 'background', text],
  ['confirmation text on cards', 'success', 'surface', text],
  ['primary button', 'accent-foreground', 'accent', text],
  ['primary button on hover', 'accent-foreground', 'accent-hover', text],
  ['danger button on hover', 'danger-foreground', 'danger-hover', text],
  ['danger button and solid badge', 'danger-foreground', 'danger', text],
  ['selected text', 'accent-foreground', { token: 'accent', alpha: 0.9, over: 'surface' }, text],
  ['sidebar entries', 'sidebar-muted', 'sidebar', text],
  ['sidebar entry on hover', 'sidebar-foreground', 'sidebar-active', text],
  ['focus ring on the page', 'ring', 'background', ring],
  ['focus ring on cards and fields', 'ring', 'surface', ring],
  ['focus ring in the sidebar', 'ring', 'sidebar', ring],
];

describe.each(Object.entries(themes))('contrast in the %s theme', (_theme, tokens) => {
  const paint = (p: Paint): Rgb => {
    if (typeof p === 'string') {
      if (!(p in tokens)) throw new Error(`no token --${p}`);
      return hslTriple(tokens[p]);
    }
    return over(paint(p.token), p.alpha, paint(p.over));
  };

  it.each(pairs)('%s', (_what, foreground, background, minimum) => {
    expect(contrast(paint(foreground), paint(background))).toBeGreaterThanOrEqual(minimum);
  });

  it('measures as the engine does', () => {
    // Premise of the table: white on black is 21:1, and the light accent is the red it was designed as.
    expect(contrast(WHITE, [0, 0, 0])).toBeCloseTo(21, 5);
    expect(hslTriple('352 84% 52%').map(Math.round)).toEqual([235, 30, 57]);
  });
});
