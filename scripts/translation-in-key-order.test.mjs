import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { en } from '../web/i18n/en';
import { sw } from '../web/i18n/sw';
import { translationModuleSource } from './translation-in-key-order.mjs';

const I18N = join(import.meta.dirname, '..', 'web', 'i18n');
const work = mkdtempSync(join(tmpdir(), 'velmora-translation-'));
afterAll(() => rmSync(work, { recursive: true, force: true }));

// Runs a generated translation module with `source` as what its import of the source gives.
function runTranslation(code, { sourceName, sourceImport, name }, source) {
  const [importLine, ...rest] = code.trimEnd().split('\n');
  expect(importLine).toBe(`import { ${sourceName} } from ${JSON.stringify(sourceImport)};`);
  const body = rest.join('\n').replace(`export const ${name} =`, 'return');
  return new Function(sourceName, body)(source);
}

describe('a translation rebuilt in the source key order', () => {
  it('gives the Kiswahili catalogue every text, plain and plural, under its own key, in the English order', async () => {
    const options = { sourceFile: join(I18N, 'en.ts'), sourceName: 'en', sourceImport: './en', translationFile: join(I18N, 'sw.ts'), name: 'sw' };
    const rebuilt = runTranslation(await translationModuleSource(options), options, en);
    expect(rebuilt).toEqual(sw);
    expect(Object.keys(rebuilt)).toEqual(Object.keys(en));
  });

  it.each([
    ['a key the source lacks', "export const t = { a: 'A', b: 'B', c: 'C' };", /extra: c/],
    ['a key of the source missing', "export const t = { a: 'A' };", /missing: b/],
  ])('refuses a translation with %s', async (_, translation, message) => {
    const sourceFile = join(work, 'source.ts');
    const translationFile = join(work, 'translation.ts');
    writeFileSync(sourceFile, "export const s = { a: 'a', b: 'b' } as const;\n");
    writeFileSync(translationFile, translation);
    await expect(translationModuleSource({ sourceFile, sourceName: 's', sourceImport: './s', translationFile, name: 't' }))
      .rejects.toThrow(message);
  });

  it('pairs texts written in another order with the right keys', async () => {
    const sourceFile = join(work, 'ordered.ts');
    const translationFile = join(work, 'reordered.ts');
    writeFileSync(sourceFile, "export const s = { one: 'one', many: { one: '# thing', other: '# things' }, two: 'two' };\n");
    writeFileSync(translationFile, "export const t = { two: 'mbili', one: 'moja', many: { one: 'kitu #', other: 'vitu #' } };\n");
    const options = { sourceFile, sourceName: 's', sourceImport: './ordered', translationFile, name: 't' };
    const source = { one: 'one', many: { one: '# thing', other: '# things' }, two: 'two' };
    const rebuilt = runTranslation(await translationModuleSource(options), options, source);
    expect(Object.entries(rebuilt)).toEqual([['one', 'moja'], ['many', { one: 'kitu #', other: 'vitu #' }], ['two', 'mbili']]);
  });
});
