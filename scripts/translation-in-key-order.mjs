// The page carries every translation's keys once: the English source's. A translation's module is
// rebuilt as its texts in the source's key order, paired with the source's keys when the page
// loads. The sources keep their keys, so the type checker still holds every translation to the
// source's keys.
import { readFileSync } from 'node:fs';
import { transformWithOxc } from 'vite';

// A catalogue module's exported object, read by running its type-stripped source.
async function loadCatalogue(file, name) {
  const { code } = await transformWithOxc(readFileSync(file, 'utf8'), file);
  const module = await import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`);
  const catalogue = module[name];
  if (!catalogue || typeof catalogue !== 'object') throw new Error(`${file} exports no catalogue named ${name}`);
  return catalogue;
}

/**
 * The module source for the translation `name` in `translationFile`, whose keys must be exactly
 * those of the catalogue `sourceName` that `sourceImport` (relative to it) exports from `sourceFile`.
 */
export async function translationModuleSource({ sourceFile, sourceName, sourceImport, translationFile, name }) {
  const source = await loadCatalogue(sourceFile, sourceName);
  const translation = await loadCatalogue(translationFile, name);
  const keys = Object.keys(source);
  const extra = Object.keys(translation).filter((key) => !Object.hasOwn(source, key));
  const missing = keys.filter((key) => !Object.hasOwn(translation, key));
  if (extra.length > 0 || missing.length > 0) {
    throw new Error(`${translationFile}: keys differ from ${sourceFile} (missing: ${missing.join(', ') || 'none'}; extra: ${extra.join(', ') || 'none'})`);
  }
  const texts = JSON.stringify(keys.map((key) => translation[key]));
  return `import { ${sourceName} } from ${JSON.stringify(sourceImport)};\n`
    + `const texts = ${texts};\n`
    + `export const ${name} = Object.fromEntries(Object.keys(${sourceName}).map((key, i) => [key, texts[i]]));\n`;
}
