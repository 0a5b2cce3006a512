// Background mode in the real host, sandbox on: a dispatcher with "Keep receiving alerts" on closes
// the window. Prints the tree's memory on the dashboard and after BACKGROUND_SETTLE_S (default 120)
// in the background, by process; the live alerts the sandbox sends over BACKGROUND_MINUTES (default
// 30), one every 10 s, and how many desktop notifications came of them within 2 s; a notification
// click to its incident shown; and "Report an emergency" from the background to the report form
// shown. Run inside scripts/desktop-session.sh:
//   node bench/desktop/background.mjs BUILD_DIR [DIST_DIR]
// Prints figures; never fails on time or memory.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { startSandbox } from '../../sandbox/server.mjs';
import { CHROMIUM_ARGS } from '../../e2e/harness.mjs';
import { calibrate } from './calibrate.mjs';
import { startPageServer } from './page-server.mjs';
import { memoryByRole, roleOf } from './soak.mjs';
import { describeFloor } from './smaps.mjs';
import { processTree, stopTree } from './processes.mjs';
import { nameOwnerPid, waitUntilNameReleased } from './session-bus.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const DISPATCHER = '+254700100002';
const TOKENS = { accessToken: 'sandbox-token-dispatcher' };
const APP_ID = 'com.velmora.desktop';
const NOTIFICATIONS = 'org.freedesktop.Notifications';
const TIMEOUT_MS = 30_000;
const DASHBOARD_SETTLE_MS = 15_000;
const ALERT_EVERY_MS = 10_000;
const ALERT_DEADLINE_MS = 2000;
const MEMORY_GOAL = 0.75;
const TIMELINE_EVERY_S = 20;
const COMING_BACK_GOAL_MS = 150;
const COLOUR_TOLERANCE = 6;
const ROLES = ['host', 'web', 'network', 'helpers', 'tree'];
// A verified incident in the sandbox's fixture that the dispatcher may open.
const CLICKED_INCIDENT = { id: 'inc-0007', ref: 'VLM-24-0007' };

async function until(what, check, timeoutMs = TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function visibleWindows() {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', 'VELMORA$']);
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Every Notify call on the session bus, with the bus's own time of it: the summary and when.
function watchNotify() {
  const seen = new Map();
  const monitor = spawn('dbus-monitor', ['--session', `type='method_call',interface='${NOTIFICATIONS}',member='Notify'`],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  let pending = null;
  let text = '';
  monitor.stdout.on('data', (chunk) => {
    text += chunk;
    const lines = text.split('\n');
    text = lines.pop();
    for (const line of lines) {
      const call = /^method call time=(\d+\.\d+)/.exec(line);
      if (call) {
        pending = { at: Number(call[1]) * 1000, strings: [] };
        continue;
      }
      const string = /^\s+string "(.*)"$/.exec(line);
      if (pending && string) {
        pending.strings.push(string[1]);
        // app name, icon, summary: the third string is the summary.
        if (pending.strings.length === 3 && !seen.has(pending.strings[2])) seen.set(pending.strings[2], pending.at);
      }
    }
  });
  return { seen, stop: () => monitor.kill() };
}

function printMemory(log, dashboard, hidden) {
  log('| PSS in MB (anonymous part) | ' + ROLES.join(' | ') + ' |');
  log('| --- |' + ' ---: |'.repeat(ROLES.length));
  for (const [label, sample] of [['dashboard shown', dashboard], ['in the background', hidden]]) {
    log(`| ${label} | ${ROLES.map((role) => `${sample.pss[role].toFixed(1)} (${sample.anon[role].toFixed(1)})`).join(' | ')} |`);
  }
  const ratio = hidden.pss.tree / dashboard.pss.tree;
  log(`the tree in the background: ${ratio.toFixed(2)}× the dashboard's (goal ≤ ${MEMORY_GOAL}×: ${ratio <= MEMORY_GOAL ? 'met' : 'missed'})`);
  // The libraries' share of PSS moves with every other process on the machine that maps them;
  // the anonymous part is the tree's own.
  log(`its anonymous part: ${(hidden.anon.tree / dashboard.anon.tree).toFixed(2)}× the dashboard's`);
}

export async function background({ executable, probePath, distDir, minutes, settleSeconds, log = console.log }) {
  for (const tool of ['/usr/bin/dunst', '/usr/bin/dbus-monitor', '/usr/bin/xdotool']) {
    if (!existsSync(tool)) {
      log(`background mode not measured: it needs ${tool}`);
      return;
    }
  }
  const workDir = mkdtempSync(join(tmpdir(), 'velmora-background-'));
  const closeWindow = join(workDir, 'close-window');
  execFileSync('cc', ['-O2', '-o', closeWindow, fileURLToPath(new URL('../../packaging/close-window.c', import.meta.url)), '-lX11']);
  // The choice as the Settings screen keeps it, before the host starts.
  const stateHome = join(workDir, 'state');
  mkdirSync(join(stateHome, APP_ID), { recursive: true });
  writeFileSync(join(stateHome, APP_ID, 'background.json'), JSON.stringify({ keepReceivingAlerts: true, startAtLogin: false }));
  // The sandbox answers where the build sends the page: a build for another loopback port can run beside the tests.
  const sandbox = await startSandbox({ port: Number(new URL(process.env.VELMORA_API_ORIGIN ?? 'http://127.0.0.1:8787').port), host: '127.0.0.1' });
  const reportPoints = distDir ? await learnReportPoints(distDir, log) : null;
  let notifications = null;
  let host = null;
  const monitor = watchNotify();
  try {
    notifications = spawn('/usr/bin/dunst', [], { stdio: 'ignore' });
    notifications.on('error', () => {});
    await until('dunst to own the notification name', async () => (await nameOwnerPid(NOTIFICATIONS)) === notifications.pid);
    execFileSync('secret-tool', ['store', '--label=VELMORA session', 'service', APP_ID, 'account', 'default'],
      { input: JSON.stringify(TOKENS) });
    await waitUntilNameReleased(APP_ID, TIMEOUT_MS);
    host = spawn(executable, [], {
      stdio: 'ignore',
      env: { ...process.env, XDG_DATA_HOME: join(workDir, 'data'), XDG_STATE_HOME: stateHome },
    });
    await until('the live channel to connect', async () => (await sandbox.connectedCount(DISPATCHER)) > 0);
    await until('the window', async () => (await visibleWindows()).length > 0);
    await sleep(DASHBOARD_SETTLE_MS);
    const dashboard = memoryByRole(host.pid);

    for (const window of await visibleWindows()) execFileSync(closeWindow, [window]);
    await until('the window to hide', async () => (await visibleWindows()).length === 0);
    if (host.exitCode !== null) throw new Error(`the host ended on close with status ${host.exitCode}`);
    log(`background mode: the dispatcher's window closed with "Keep receiving alerts" on; memory after ${settleSeconds} s:`);
    // A timeline of the tree's PSS while it settles: where it levels off is the floor.
    const timeline = [];
    for (let waited = 0; waited < settleSeconds; waited += TIMELINE_EVERY_S) {
      await sleep(Math.min(TIMELINE_EVERY_S, settleSeconds - waited) * 1000);
      timeline.push(`${Math.min(waited + TIMELINE_EVERY_S, settleSeconds)} s ${memoryByRole(host.pid).pss.tree.toFixed(1)}`);
    }
    log(`the tree's PSS in MB after the close: ${timeline.join(', ')}`);
    printMemory(log, dashboard, memoryByRole(host.pid));
    log('where it lies in the background, PSS in MB by mapping:');
    for (const pid of processTree(host.pid)) log(`- ${describeFloor(pid, roleOf(pid) ?? String(pid))}`);

    const alerts = Math.max(1, Math.floor((minutes * 60_000) / ALERT_EVERY_MS));
    const sent = new Map();
    for (let i = 1; i <= alerts; i += 1) {
      const title = `Flood warning ${i}`;
      sent.set(title, Date.now());
      await sandbox.push(DISPATCHER, 'alert.created', { title, body: 'Nairobi County: move to higher ground' });
      await sleep(ALERT_EVERY_MS);
    }
    const delays = [...sent].filter(([title]) => monitor.seen.has(title)).map(([title, at]) => monitor.seen.get(title) - at);
    const inTime = delays.filter((delay) => delay <= ALERT_DEADLINE_MS).length;
    log(`alerts while hidden over ${minutes} min: ${sent.size} sent, ${delays.length} shown, ${inTime} within ` +
      `${ALERT_DEADLINE_MS / 1000} s, worst delay ${delays.length ? Math.max(...delays).toFixed(0) : '-'} ms ` +
      `(live channel ${(await sandbox.connectedCount(DISPATCHER)) > 0 ? 'still up' : 'down'} at the end)`);

    if (reportPoints) {
      const { corner, centre } = reportPoints;
      const startedAt = process.hrtime.bigint();
      await run('gapplication', ['action', APP_ID, 'report']);
      const { stdout } = await run(probePath, ['wait', host.pid, TIMEOUT_MS, COLOUR_TOLERANCE, corner.x, corner.y, corner.rgb,
        centre.x, centre.y, centre.rgb].map(String), { timeout: TIMEOUT_MS + 5000 }).catch(() => ({ stdout: '' }));
      const ms = stdout.trim() ? Number(BigInt(stdout.trim()) - startedAt) / 1e6 : null;
      log(`"Report an emergency" from the background to the form shown: ${ms === null ? 'not seen' : `${ms.toFixed(0)} ms`} ` +
        `(goal ≤ ${COMING_BACK_GOAL_MS} ms${ms === null ? '' : `: ${ms <= COMING_BACK_GOAL_MS ? 'met' : 'missed'}`})`);
    }

    await measureNotificationClick({ monitor, sandbox, closeWindow, log });
  } finally {
    monitor.stop();
    if (host) await stopTree(host.pid);
    if (notifications) await stopTree(notifications.pid);
    await sandbox.close();
    rmSync(workDir, { recursive: true, force: true });
  }
}

// A click on a live alert's notification, from the background, to the window shown at its
// incident: the screen names the incident's reference in the window's title once it has read it.
async function measureNotificationClick({ monitor, sandbox, closeWindow, log }) {
  const title = 'Warehouse fire: crews needed';
  // From the background: a window brought back before is closed again.
  for (const window of await visibleWindows()) await run(closeWindow, [window]);
  await until('the window to hide', async () => (await visibleWindows()).length === 0);
  // The one bubble on the screen is this one: the alerts before it are closed.
  await run('dunstctl', ['close-all']);
  await sandbox.push(DISPATCHER, 'incident.updated', { title, body: 'Enterprise Road', incidentId: CLICKED_INCIDENT.id });
  try {
    await until('the incident\'s notification', async () => monitor.seen.has(title));
  } catch {
    log('notification click to the incident shown: not measured (the notification never came)');
    return;
  }
  // dunst's middle click runs a notification's default action, as a user's click does.
  const { stdout: bubbles } = await run('xdotool', ['search', '--onlyvisible', '--class', 'Dunst']).catch(() => ({ stdout: '' }));
  const bubble = bubbles.trim().split('\n').filter(Boolean).pop();
  if (!bubble) {
    log('notification click to the incident shown: not measured (no notification bubble on the screen)');
    return;
  }
  await run('xdotool', ['mousemove', '--window', bubble, '20', '10']);
  const startedAt = process.hrtime.bigint();
  await run('xdotool', ['click', '2']);
  // The window first, then the incident's screen: the title names the incident once it is read.
  let windowAt = null;
  let incidentAt = null;
  const deadline = Date.now() + TIMEOUT_MS;
  while (incidentAt === null && Date.now() < deadline) {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', 'VELMORA$']).catch(() => ({ stdout: '' }));
    const now = process.hrtime.bigint();
    for (const id of stdout.trim().split('\n').filter(Boolean)) {
      windowAt ??= now;
      const { stdout: name } = await run('xdotool', ['getwindowname', id]).catch(() => ({ stdout: '' }));
      if (name.startsWith(`${CLICKED_INCIDENT.ref} `)) incidentAt = now;
    }
    await sleep(5);
  }
  const ms = (at) => (at === null ? 'not seen' : `${(Number(at - startedAt) / 1e6).toFixed(0)} ms`);
  log(`notification click from the background: the window shown in ${ms(windowAt)}, ` +
    `the incident's screen with its record in ${ms(incidentAt)}`);
}

// Where the report form shows, learnt from the page build as the start-up runs learn it; the
// sandbox must answer on the API origin meanwhile.
async function learnReportPoints(distDir, log) {
  const pages = await startPageServer(distDir, TOKENS);
  try {
    return (await calibrate(pages.url, CHROMIUM_ARGS)).report;
  } catch (error) {
    log(`(the report form's colours could not be learnt: ${error.message.split('\n')[0]})`);
    return null;
  } finally {
    await pages.close();
  }
}

/** Background mode of the host in BUILD_DIR, the report form learnt from the page build in `distDir`. */
export async function measureBackground({ buildDir, distDir }) {
  await background({
    executable: join(buildDir, 'velmora-desktop'),
    probePath: join(buildDir, 'bench', 'paint-probe'),
    distDir,
    minutes: Number(process.env.BACKGROUND_MINUTES || 30),
    settleSeconds: Number(process.env.BACKGROUND_SETTLE_S || 120),
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  await measureBackground({ buildDir: resolve(process.argv[2] ?? 'build'), distDir: resolve(process.argv[3] ?? 'dist') });
}
