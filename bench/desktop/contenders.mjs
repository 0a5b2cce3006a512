// The three programs compared: the host, the engine's own minimal browser and a Chromium app
// window. Each knows how to start with or without a stored session; the references load the same
// page build from a loopback server. The host alone is one instance per session bus, and alone is
// also started the way the launcher's "Report an emergency" starts it.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { SETUP_PATH } from './page-server.mjs';
import { setActivationEnvironment } from './session-bus.mjs';
import { stopTree } from './processes.mjs';
import { STARTUP_LOG } from './timeline.mjs';
import { WINDOW } from './calibrate.mjs';
import { CHROMIUM_ARGS } from '../../e2e/harness.mjs';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const CHROMIUM = '/usr/bin/chromium';
const SETUP_TIMEOUT_MS = 30_000;
const FLUSH_MS = 1500;

const APP_ID = 'com.velmora.desktop';
const SECRET_ATTRIBUTES = ['service', APP_ID, 'account', 'default'];

// A program's own data directories for one run: nothing carries over between runs but what the
// contender's template holds.
function dataEnv(runDir) {
  const data = join(runDir, 'data');
  mkdirSync(data, { recursive: true });
  return { ...process.env, XDG_DATA_HOME: data };
}

/** Where the host writes its start-up marks in a run. */
export const startupLogPath = (runDir) => join(runDir, 'startup.log');

const hostEnv = (runDir) => ({ ...dataEnv(runDir), [STARTUP_LOG]: startupLogPath(runDir) });

async function runSetup(command, args, env, pages) {
  const done = pages.setupDone();
  const child = spawn(command, args, { env, stdio: 'ignore' });
  const timer = new Promise((resolve) => setTimeout(resolve, SETUP_TIMEOUT_MS, 'timeout'));
  const outcome = await Promise.race([done, timer]);
  // Give the engine time to write local storage to disk before asking it to quit.
  await new Promise((resolve) => setTimeout(resolve, FLUSH_MS));
  await stopTree(child.pid, 5000);
  if (outcome === 'timeout') throw new Error(`${command}: the setup page did not report back`);
}

export function contenders({ executable, pages, tokens, workDir }) {
  const tokenText = JSON.stringify(tokens);
  return [
    {
      key: 'host',
      label: 'VELMORA host',
      // While an instance owns this name, a launch only brings that one forward and ends.
      busName: APP_ID,
      executable,
      async prepare() {},
      storeSession(withSession) {
        if (withSession) {
          execFileSync('secret-tool', ['store', '--label=VELMORA session', ...SECRET_ATTRIBUTES], { input: tokenText });
        } else {
          execFileSync('secret-tool', ['clear', ...SECRET_ATTRIBUTES]);
        }
      },
      launch(runDir, withSession) {
        this.storeSession(withSession);
        return { command: executable, args: [], env: hostEnv(runDir) };
      },
      // As the launcher does it: the action over the bus, which starts the app from its service file
      // with the bus's activation environment (this run's data directory among it).
      async launchReport(runDir) {
        this.storeSession(true);
        const env = hostEnv(runDir);
        await setActivationEnvironment(env);
        return { command: 'gapplication', args: ['action', APP_ID, 'report'], env };
      },
    },
    {
      key: 'minibrowser',
      label: 'MiniBrowser',
      template: join(workDir, 'minibrowser-session'),
      async prepare() {
        await runSetup(MINIBROWSER, [pages.url + SETUP_PATH], dataEnv(this.template), pages);
      },
      launch(runDir, withSession) {
        if (withSession) cpSync(this.template, runDir, { recursive: true });
        return { command: MINIBROWSER, args: [pages.url + '/'], env: dataEnv(runDir) };
      },
    },
    {
      key: 'chromium',
      label: 'Chromium --app',
      template: join(workDir, 'chromium-session'),
      args(profile, url) {
        return [...CHROMIUM_ARGS, `--user-data-dir=${profile}`, `--app=${url}`,
          `--window-size=${WINDOW.width},${WINDOW.height}`, '--window-position=0,0'];
      },
      async prepare() {
        await runSetup(CHROMIUM, this.args(join(this.template, 'profile'), pages.url + SETUP_PATH), process.env, pages);
      },
      launch(runDir, withSession) {
        // The profile's lock names the setup's process: a copy must not carry it.
        if (withSession) cpSync(this.template, runDir, { recursive: true, filter: (path) => !/\/Singleton[^/]*$/.test(path) });
        return { command: CHROMIUM, args: this.args(join(runDir, 'profile'), pages.url + '/'), env: dataEnv(runDir) };
      },
    },
  ];
}
