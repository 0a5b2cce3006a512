// A long shift in the real host, sandbox on: a dispatcher on the notification centre while the
// live channel brings event after event, each one a desktop notification shown by dunst. Prints the
// PSS of each process of the tree every 1,000 events and whether the tree stays within 5 % of its
// level after the first 2,000. Run inside scripts/desktop-session.sh:
//   node bench/desktop/soak.mjs BUILD_DIR [EVENTS] [EVENTS_PER_SECOND]
// Prints figures; never fails on memory.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { startSandbox } from '../../sandbox/server.mjs';
import { processTree, stopTree } from './processes.mjs';
import { nameOwnerPid, waitUntilNameReleased } from './session-bus.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const SAMPLE_EVERY = 1000;
const SETTLED_AFTER = 2000;
const TOLERANCE = 0.05;
const DISPATCHER = '+254700100002';
const TOKENS = { accessToken: 'sandbox-token-dispatcher' };
const APP_ID = 'com.velmora.desktop';
const NOTIFICATIONS = 'org.freedesktop.Notifications';
const TIMEOUT_MS = 30_000;
// After the last event: what the engine gives back once the shift is quiet.
const QUIET_MS = 60_000;

// The roles of the tree's processes, by their executable.
export function roleOf(pid) {
  try {
    const executable = readlinkSync(`/proc/${pid}/exe`);
    const name = executable.slice(executable.lastIndexOf('/') + 1);
    if (name === 'velmora-desktop') return 'host';
    if (name === 'WebKitWebProcess') return 'web';
    if (name === 'WebKitNetworkProcess') return 'network';
    return 'helpers';
  } catch {
    return null;
  }
}

// PSS, and its part in anonymous and shared memory: the engine's libraries count in PSS by how
// many processes map them, other programs on the machine included, so only the anonymous part
// tells growth apart from a neighbour starting or stopping a browser.
function memoryKilobytes(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    return { pss: field('Pss'), anon: field('Pss_Anon') + field('Pss_Shmem') };
  } catch {
    return { pss: 0, anon: 0 };
  }
}

const ROLES = ['host', 'web', 'network', 'helpers'];

/** PSS and its anonymous part in MB, by role (host, web, network, helpers) and for the whole tree. */
export function memoryByRole(root) {
  const sample = { pss: {}, anon: {} };
  for (const role of [...ROLES, 'tree']) {
    sample.pss[role] = 0;
    sample.anon[role] = 0;
  }
  for (const pid of processTree(root)) {
    const role = roleOf(pid);
    if (role === null) continue;
    const { pss, anon } = memoryKilobytes(pid);
    for (const key of [role, 'tree']) {
      sample.pss[key] += pss / 1024;
      sample.anon[key] += anon / 1024;
    }
  }
  return sample;
}

function worstDrift(series, measure) {
  const level = series.find((s) => s.events === SETTLED_AFTER);
  const later = series.filter((s) => s.events > SETTLED_AFTER);
  if (!level || later.length === 0) return null;
  const base = level[measure].tree;
  return { base, worst: Math.max(...later.map((s) => Math.abs(s[measure].tree - base) / base)) };
}

async function until(what, check, timeoutMs = TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

async function startNotificationServer() {
  const server = spawn('/usr/bin/dunst', [], { stdio: 'ignore' });
  server.on('error', () => {});
  await until('dunst to own org.freedesktop.Notifications', async () => (await nameOwnerPid(NOTIFICATIONS)) === server.pid);
  return server;
}

// The dispatcher's session is stored; the window opens on the dashboard and Ctrl+9 moves it to
// the notification centre, as the person would. The session's display holds no other window of
// that title (the toolkit does not always mark the window with its process).
async function openNotificationCentre() {
  const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', 'VELMORA$'], { timeout: TIMEOUT_MS });
  const window = stdout.trim().split('\n').pop();
  await run('xdotool', ['windowactivate', '--sync', window]).catch(() => run('xdotool', ['windowfocus', '--sync', window]));
  await run('xdotool', ['key', '--window', window, 'ctrl+9']);
}

export async function soak({ executable, events, perSecond, log = console.log }) {
  if (!existsSync('/usr/bin/dunst')) {
    log('soak not run: it needs dunst (the Debian package) as the notification server');
    return [];
  }
  const workDir = mkdtempSync(join(tmpdir(), 'velmora-soak-'));
  const sandbox = await startSandbox({ port: 8787, host: '127.0.0.1' });
  // The notification centre's list requests: the sign that the screen is shown.
  let listRequests = 0;
  sandbox.io.httpServer.prependListener('request', (req) => {
    if (req.method === 'GET' && /^\/api\/v1\/notifications\b/.test(req.url ?? '')) listRequests += 1;
  });
  let notifications = null;
  let host = null;
  try {
    notifications = await startNotificationServer();
    execFileSync('secret-tool', ['store', '--label=VELMORA session', 'service', APP_ID, 'account', 'default'],
      { input: JSON.stringify(TOKENS) });
    await waitUntilNameReleased(APP_ID, TIMEOUT_MS);
    host = spawn(executable, [], { stdio: 'ignore', env: { ...process.env, XDG_DATA_HOME: join(workDir, 'data') } });
    await until('the live channel to connect', async () => (await sandbox.connectedCount(DISPATCHER)) > 0);
    await openNotificationCentre();
    await until('the notification centre to load its list', () => listRequests > 0);
    await sleep(2000);
    const listedBefore = listRequests;
    const series = [{ events: 0, ...memoryByRole(host.pid) }];
    log(`soak: ${events} live events at ${perSecond} per second to the dispatcher on the notification centre (dunst shows them)`);
    log('PSS in MB, and in brackets its anonymous part:');
    log('| events | host | web process | network process | bwrap, xdg-dbus-proxy | tree |');
    log('| ---: | ---: | ---: | ---: | ---: | ---: |');
    const print = (s) => log(`| ${s.events} | ${[...ROLES, 'tree'].map((role) => `${s.pss[role].toFixed(1)} (${s.anon[role].toFixed(1)})`).join(' | ')} |`);
    print(series[0]);
    const startedAt = Date.now();
    for (let sent = 1; sent <= events; sent += 1) {
      const due = startedAt + (sent * 1000) / perSecond;
      if (due > Date.now()) await sleep(due - Date.now());
      await sandbox.push(DISPATCHER, 'incident.updated', { title: `Update ${sent}`, body: `Live event ${sent} of the shift` });
      if (sent % SAMPLE_EVERY === 0) {
        const sample = { events: sent, ...memoryByRole(host.pid) };
        series.push(sample);
        print(sample);
      }
    }
    await sleep(QUIET_MS);
    const quiet = memoryByRole(host.pid);
    log(`${QUIET_MS / 1000} s after the last event: ${[...ROLES, 'tree'].map((role) => `${role} ${quiet.pss[role].toFixed(1)} (${quiet.anon[role].toFixed(1)})`).join(', ')} MB`);
    log(`the notification centre asked for its list ${listRequests - listedBefore} times during the soak`);
    for (const [measure, label] of [['pss', 'PSS'], ['anon', 'anonymous memory']]) {
      const drift = worstDrift(series, measure);
      if (drift === null) continue;
      log(`after ${SETTLED_AFTER} events the tree's ${label} stays within ${(drift.worst * 100).toFixed(1)} % of ` +
        `${drift.base.toFixed(1)} MB (goal ≤ ${TOLERANCE * 100} %: ${drift.worst <= TOLERANCE ? 'met' : 'missed'})`);
    }
    return series;
  } finally {
    if (host) await stopTree(host.pid);
    if (notifications) await stopTree(notifications.pid);
    await sandbox.close();
    rmSync(workDir, { recursive: true, force: true });
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const buildDir = resolve(process.argv[2] ?? 'build');
  await soak({
    executable: join(buildDir, 'velmora-desktop'),
    events: Number(process.argv[3] ?? 20_000),
    perSecond: Number(process.argv[4] ?? 20),
  });
}
