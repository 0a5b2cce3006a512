// @vitest-environment node
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

// The linter's direction rule, run on the repository's own configuration, so that it cannot stop
// biting unnoticed (an import it fails to resolve, for one, would pass in silence).
const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const eslint = new ESLint({ cwd: root });

/** The rules an import breaks, in a file placed at `file` whose imported module exists. */
async function brokenRules(file, from, target) {
  expect(existsSync(join(root, target)), `${target} exists`).toBe(true);
  const [result] = await eslint.lintText(`import * as m from '${from}';\nexport const used = m;\n`, { filePath: join(root, file) });
  return result.messages.map((message) => message.ruleId);
}

describe('the directions between the folders of the page', () => {
  it.each([
    ['web/core/api/probe.ts', '../session/auth', 'web/core/session/auth.tsx'],
    ['web/core/host/probe.ts', '../api/transport', 'web/core/api/transport.ts'],
    ['web/core/shared/probe.ts', '../session/auth', 'web/core/session/auth.tsx'],
    ['web/core/session/probe.ts', '../outbox/outbox', 'web/core/outbox/outbox.tsx'],
    ['web/core/live/probe.ts', '../load/useLoad', 'web/core/load/useLoad.ts'],
    ['web/core/outbox/probe.ts', '../live/liveChannel', 'web/core/live/liveChannel.tsx'],
    ['web/core/load/probe.ts', '../outbox/outbox', 'web/core/outbox/outbox.tsx'],
    ['web/core/load/probe.ts', '../../screens/map/MapScreen', 'web/screens/map/MapScreen.tsx'],
    ['web/core/shared/probe.ts', '../../app/routes', 'web/app/routes.tsx'],
    ['web/ui/probe.ts', '../core/session/auth', 'web/core/session/auth.tsx'],
    ['web/i18n/probe.ts', '../ui/Button', 'web/ui/Button.tsx'],
    ['web/screens/map/probe.ts', '../../app/AppLayout', 'web/app/AppLayout.tsx'],
    ['web/screens/map/probe.ts', '../../app/routes', 'web/app/routes.tsx'],
  ])('%s may not import %s', async (file, from, target) => {
    expect(await brokenRules(file, from, target)).toContain('import-x/no-restricted-paths');
  });

  it.each([
    ['web/core/session/probe.ts', '../shared/lastKnown', 'web/core/shared/lastKnown.ts'],
    ['web/core/outbox/probe.ts', '../session/auth', 'web/core/session/auth.tsx'],
    ['web/core/load/probe.ts', '../live/liveChannel', 'web/core/live/liveChannel.tsx'],
    ['web/ui/probe.ts', '../i18n/language', 'web/i18n/language.ts'],
    ['web/screens/map/probe.ts', '../shared/paths', 'web/screens/shared/paths.ts'],
    ['web/app/probe.ts', '../screens/shared/arrival', 'web/screens/shared/arrival.ts'],
    ['web/screens/map/probe.ts', '../../core/outbox/outbox', 'web/core/outbox/outbox.tsx'],
  ])('%s may import %s', async (file, from, target) => {
    expect(await brokenRules(file, from, target)).toEqual([]);
  });
});
