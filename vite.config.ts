import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import { fileURLToPath } from 'node:url';
import preact from '@preact/preset-vite';
import { parseApiOrigin, writeBuildOrigins, DEFAULT_API_ORIGIN } from './scripts/api-origin.mjs';
import { baseMapModuleSource } from './scripts/base-map.mjs';
import { trimLeafletStylesheet } from './scripts/leaflet-stylesheet.mjs';
import { translationModuleSource } from './scripts/translation-in-key-order.mjs';

const { apiOrigin, liveOrigin } = parseApiOrigin(process.env.VELMORA_API_ORIGIN || DEFAULT_API_ORIGIN);

// The host's policy takes the origins from here, so page and host can never disagree.
const recordOrigins: Plugin = {
  name: 'velmora-record-api-origin',
  apply: 'build',
  writeBundle(options) {
    if (options.dir) writeBuildOrigins(options.dir, { apiOrigin, liveOrigin });
  },
};

// The map's own base layer, reduced from Natural Earth when the page is built.
const BASE_MAP_MODULE = 'virtual:base-map';
const baseMap: Plugin = {
  name: 'velmora-base-map',
  resolveId: (id) => (id === BASE_MAP_MODULE ? `\0${BASE_MAP_MODULE}` : null),
  load: (id) => (id === `\0${BASE_MAP_MODULE}` ? baseMapModuleSource() : null),
};

// Leaflet defines its classes with `Base.extend({...})` and its projections with `extend({}, ...)`,
// which the bundler must assume have effects; the calls only build new objects, so marking them pure
// lets what the map never uses go. Leaflet also hangs classes on its namespaces (`Control.Layers =
// Layers`) for script-tag users; the page imports what it uses by name, so those assignments only
// kept unused classes alive. `Control.Zoom` stays: the street map builds its zoom control with it.
const LEAFLET_NAMESPACE_ONLY =
  /^(?:[Cc]ontrol\.(?:[Ll]ayers|[Ss]cale|[Aa]ttribution)|CRS\.\w+|TileLayer\.WMS|tileLayer\.wms|GeoJSON\.\w+|SVG\.\w+|Icon\.Default|Map\.[A-Z]\w*) = \w+;$/gm;
// The page binds no tooltips, but the methods that would (on every layer and on the map) keep the
// tooltip class alive; each block runs from its section comment to the first `});` at the line start.
const LEAFLET_TOOLTIP_METHODS = [
  '// @section Methods for Layers and Controls\nMap.include({\n\n\t// @method openTooltip',
  '// @section Tooltip methods\nLayer.include({',
];
function withoutLeafletBlock(code: string, start: string): string {
  const from = code.indexOf(start);
  const to = code.indexOf('\n});\n', from);
  if (from < 0 || to < 0) throw new Error(`leaflet: block not found: ${start.split('\n')[0]}`);
  return code.slice(0, from) + code.slice(to + 5);
}
const leafletPureClasses: Plugin = {
  name: 'velmora-leaflet-pure-classes',
  apply: 'build',
  transform(code, id) {
    if (!id.endsWith('/leaflet/dist/leaflet-src.esm.js')) return null;
    const pure = code
      .replace(/^(var \w+ = )([A-Z][\w.]*\.extend\(|extend\(\{\})/gm, '$1/*#__PURE__*/$2')
      .replace(LEAFLET_NAMESPACE_ONLY, '');
    // Parts for engines the page never runs in: VML (old Internet Explorer) and the long press of
    // mobile Safari.
    const forThisEngine = [
      ['if (Browser.vml) {\n\tSVG.include(vmlMixin);\n}', ''],
      ['var create = Browser.vml ? vmlCreate : svgCreate;', 'var create = svgCreate;'],
      ["Map.addInitHook('addHandler', 'tapHold', TapHold);", ''],
    ].reduce((source, [from, to]) => {
      if (!source.includes(from)) throw new Error(`leaflet: statement not found: ${from.split('\n')[0]}`);
      return source.replace(from, to);
    }, pure);
    return { code: LEAFLET_TOOLTIP_METHODS.reduce(withoutLeafletBlock, forThisEngine), map: null };
  },
};

// Leaflet's stylesheet without the rules for parts the page never uses (see the script).
const leafletStylesheet: Plugin = {
  name: 'velmora-leaflet-stylesheet',
  apply: 'build',
  enforce: 'pre',
  transform: (code, id) => (id.endsWith('/leaflet/dist/leaflet.css') ? { code: trimLeafletStylesheet(code), map: null } : null),
};

// The Kiswahili catalogue reaches the page as its texts alone, in the English source's key order.
const I18N_DIR = fileURLToPath(new URL('./web/i18n/', import.meta.url));
const translationInKeyOrder: Plugin = {
  name: 'velmora-translation-in-key-order',
  apply: 'build',
  enforce: 'pre',
  async load(id) {
    if (id !== `${I18N_DIR}sw.ts`) return null;
    this.addWatchFile(`${I18N_DIR}en.ts`);
    return translationModuleSource({
      sourceFile: `${I18N_DIR}en.ts`, sourceName: 'en', sourceImport: './en',
      translationFile: id, name: 'sw',
    });
  },
};

// The host embeds exactly three files: the document, one stylesheet and one script module.
export default defineConfig({
  root: 'web',
  publicDir: false,
  plugins: [preact(), recordOrigins, baseMap, leafletPureClasses, leafletStylesheet, translationInKeyOrder],
  // Leaflet's "main" is its UMD bundle, which keeps every class; its ES module build lets the
  // bundler keep only the controls and layers the map uses.
  resolve: { alias: [{ find: /^leaflet$/, replacement: 'leaflet/dist/leaflet-src.esm.js' }] },
  define: {
    __VELMORA_API_ORIGIN__: JSON.stringify(apiOrigin),
    __VELMORA_LIVE_ORIGIN__: JSON.stringify(liveOrigin),
  },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: () => true,
    reportCompressedSize: false,
    // Terser packs the page tighter than the default minifier; the page must stay within its budget.
    minify: 'terser',
    terserOptions: { ecma: 2020, module: true, toplevel: true, compress: { passes: 3 }, format: { comments: false } },
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  test: {
    root: '.',
    include: ['web/**/*.test.{ts,tsx}', 'sandbox/**/*.test.mjs', 'scripts/**/*.test.mjs'],
    environment: 'jsdom',
    globals: true,
    setupFiles: ['web/test/setup.ts'],
    // Tests load the router the way the build does: its ES module build, on preact/compat.
    alias: [
      { find: /^react$/, replacement: 'preact/compat' },
      { find: /^react-dom$/, replacement: 'preact/compat' },
      // Their "main" is CommonJS that requires react directly; take the ES module build instead.
      { find: /^react-router$/, replacement: 'react-router/dist/index.js' },
      { find: /^react-router-dom$/, replacement: 'react-router-dom/dist/index.js' },
    ],
  },
});
