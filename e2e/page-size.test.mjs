// The page the host embeds: exactly three files, and no more than 100,000 bytes over the three
// once compressed with brotli at quality 11. Measures the page `make build` wrote into dist/.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pageFiles } from '../bench/desktop/figures.mjs';

const DIST = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist');
const PAGE_BUDGET_BYTES = 100_000;

describe('the built page', () => {
  it('is one document, one stylesheet and one script module', () => {
    assert.ok(existsSync(join(DIST, 'index.html')), `no page in ${DIST}: build it first (npm run build)`);
    const names = readdirSync(join(DIST, 'assets')).map((n) => n.replace(/^index-[\w-]+/, 'index-*')).sort();
    assert.deepEqual(names, ['index-*.css', 'index-*.js'], `one stylesheet and one script expected`);
  });

  it(`stays within ${PAGE_BUDGET_BYTES} bytes compressed with brotli`, () => {
    const files = pageFiles(DIST);
    const total = files.reduce((sum, f) => sum + f.brotli, 0);
    const detail = files.map((f) => `${f.name} ${f.brotli}`).join(', ');
    assert.ok(total <= PAGE_BUDGET_BYTES, `page is ${total} bytes brotli (${detail}), over ${PAGE_BUDGET_BYTES}`);
  });
});
