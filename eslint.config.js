// The page's linter: typescript-eslint's recommended rules (not the type-checked set, to stay fast)
// and the one-way directions between the page's folders.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';

const core = './web/core';

/** A core folder may import only itself and the folders named here. */
function coreFolder(folder, mayImport, why) {
  return {
    target: `${core}/${folder}`,
    from: core,
    except: [folder, ...mayImport].map((name) => `./${name}`),
    message: why,
  };
}

// The arrows of the page run one way: api and host <- shared <- session <- live <- load, outbox;
// the screens know the core, ui and i18n; the frame (web/app) knows the screens.
const directions = [
  coreFolder('api', [], 'api knows no other folder of the core.'),
  coreFolder('host', [], 'host (the bridge to the native host) knows no other folder of the core.'),
  coreFolder('shared', ['api'], 'shared knows only api.'),
  coreFolder('session', ['api', 'shared', 'host'], 'session knows only api, shared and host.'),
  coreFolder('live', ['session', 'api', 'shared', 'host'], 'live knows no load and no outbox.'),
  // A load refreshes on live events, so it reads the live channel's event count; live knows no load.
  coreFolder('load', ['live', 'session', 'api', 'shared', 'host'], 'load knows no outbox.'),
  coreFolder('outbox', ['session', 'api', 'shared', 'host'], 'outbox knows no load and no live channel.'),
  { target: core, from: ['./web/screens', './web/app'], message: 'The core knows no screen and not the frame.' },
  { target: './web/i18n', from: ['./web/core', './web/ui', './web/screens', './web/app'], message: 'i18n knows only itself.' },
  { target: './web/ui', from: ['./web/core', './web/screens', './web/app'], message: 'ui knows only i18n.' },
  { target: './web/screens', from: './web/app', message: 'A screen knows not the frame.' },
];

export default tseslint.config(
  { ignores: ['dist/**', 'build/**', 'node_modules/**'] },
  {
    files: ['web/**/*.{ts,tsx}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    plugins: { 'import-x': importX },
    settings: {
      // The rule must resolve each import to a file to know which folder it reaches.
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] })],
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: directions }],
      // Leaving out a field by destructuring it away is how a test builds a record without it.
      '@typescript-eslint/no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },
);
