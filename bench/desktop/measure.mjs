// Start-up and memory of each contender, observed from outside: the API server sees the restore's
// first request, the X server shows the sign-in screen's and the report form's paint, /proc gives
// the memory and the processes, and xdotool clicks through the sidebar as a person would.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, readlinkSync, realpathSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { stopTree, treePss, treeSummary } from './processes.mjs';
import { nameOwnerPid, waitUntilNameReleased } from './session-bus.mjs';
import { startupLogPath } from './contenders.mjs';
import { processStarts, readStartupLog, timelineOf, whenPageMarksLogged } from './timeline.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const START_TIMEOUT_MS = 20_000;
const COLOUR_TOLERANCE = 6;
const DASHBOARD_QUIET_MS = 1000;
const SCREEN_QUIET_MS = 500;
const SCREEN_TIMEOUT_MS = 6000;
// How long the host may take to write the page's late marks.
const LATE_MARKS_TIMEOUT_MS = 6000;
// How long a stopped instance may take to let go of its bus name.
const RELEASE_TIMEOUT_MS = 10_000;

function spawnTimed({ command, args, env }, stdio = 'ignore') {
  const startedAt = process.hrtime.bigint();
  const child = spawn(command, args, { env, stdio });
  child.on('error', () => {});
  return { child, pid: child.pid, startedAt };
}

// A single-instance program started while the previous run's instance still owns its name would
// only bring that window forward and end: every run waits until the name is free.
async function whenNameFree(contender) {
  if (contender.busName) await waitUntilNameReleased(contender.busName, RELEASE_TIMEOUT_MS);
}

function launch(contender, runDir, withSession) {
  return spawnTimed(contender.launch(runDir, withSession));
}

function exited(child, timeoutMs) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), timeoutMs);
    child.once('close', (code) => {
      clearTimeout(timer);
      resolve(code);
    });
    child.once('error', () => {
      clearTimeout(timer);
      resolve(null);
    });
  });
}

async function probe(probePath, ...args) {
  try {
    const { stdout } = await run(probePath, args.map(String), { timeout: START_TIMEOUT_MS + 5000 });
    return stdout.trim();
  } catch {
    return null;
  }
}

function executableOf(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

const elapsedMs = (from, to) => Number(to - from) / 1e6;

/** Spawn → the restore's first API request; then memory on the dashboard and after every screen. */
export async function restoreRun({ contender, api, calibration, probePath, workDir }) {
  const runDir = mkdtempSync(join(workDir, `${contender.key}-restore-`));
  await whenNameFree(contender);
  const restored = api.nextRestore(START_TIMEOUT_MS);
  const { pid, startedAt } = launch(contender, runDir, true);
  const result = { startupMs: null, dashboardBytes: null, dashboardProcesses: null, tourBytes: null,
    tourProcesses: null, screensVisited: 0, processNames: null, timeline: null };
  try {
    const at = await restored;
    if (at === null) return result;
    result.startupMs = elapsedMs(startedAt, at);
    const processes = processStarts(pid);
    const geometry = await probe(probePath, 'window', pid, START_TIMEOUT_MS);
    await api.settle(DASHBOARD_QUIET_MS, SCREEN_TIMEOUT_MS);
    await whenPageMarksLogged(startupLogPath(runDir), LATE_MARKS_TIMEOUT_MS);
    const log = readStartupLog(startupLogPath(runDir), startedAt);
    result.timeline = timelineOf({ startedAt, log, processes, requests: api.requestsSince(startedAt) });
    const dashboard = treePss(pid);
    result.dashboardBytes = dashboard.bytes;
    result.dashboardProcesses = dashboard.processes;
    result.processNames = treeSummary(pid);
    if (geometry === null) return result;
    const [x, y] = geometry.split(' ').map(Number);
    // Browser chrome above the page shifts it down: find the sidebar's top edge.
    const top = Number(await probe(probePath, 'scan', pid, 4, COLOUR_TOLERANCE, calibration.frame.sidebar) ?? 0);
    for (const link of calibration.frame.links) {
      const before = api.requestCount();
      await run('xdotool', ['mousemove', String(x + link.x), String(y + top + link.y), 'click', '1']);
      await sleep(SCREEN_QUIET_MS);
      await api.settle(SCREEN_QUIET_MS, SCREEN_TIMEOUT_MS);
      if (api.requestCount() > before) result.screensVisited += 1;
    }
    const tour = treePss(pid);
    result.tourBytes = tour.bytes;
    result.tourProcesses = tour.processes;
    return result;
  } finally {
    await stopTree(pid);
    rmSync(runDir, { recursive: true, force: true });
  }
}

/** Spawn → the sign-in screen painted (its backdrop and its card both on screen). */
export async function signInRun({ contender, calibration, probePath, workDir }) {
  const runDir = mkdtempSync(join(workDir, `${contender.key}-signin-`));
  const { corner, centre } = calibration.signIn;
  await whenNameFree(contender);
  const { pid, startedAt } = launch(contender, runDir, false);
  try {
    const seen = await probe(probePath, 'wait', pid, START_TIMEOUT_MS, COLOUR_TOLERANCE,
      corner.x, corner.y, corner.rgb, centre.x, centre.y, centre.rgb);
    return { paintMs: seen === null ? null : elapsedMs(startedAt, BigInt(seen)) };
  } finally {
    await stopTree(pid);
    rmSync(runDir, { recursive: true, force: true });
  }
}

/**
 * From a closed app with a stored session: spawn of the launcher's "Report an emergency" command →
 * the report form painted. The bus starts the program, so its process is found through the name.
 */
export async function reportRun({ contender, api, calibration, probePath, workDir }) {
  if (!contender.launchReport) return {};
  const runDir = mkdtempSync(join(workDir, `${contender.key}-report-`));
  const { corner, centre } = calibration.report;
  const result = { reportMs: null, reportTimeline: null };
  let pid = null;
  await whenNameFree(contender);
  const { child, startedAt } = spawnTimed(await contender.launchReport(runDir), ['ignore', 'ignore', 'pipe']);
  let complaint = '';
  child.stderr.on('data', (chunk) => (complaint += chunk));
  try {
    // The launcher's command ends once the started program has taken the action.
    const status = await exited(child, START_TIMEOUT_MS);
    pid = await nameOwnerPid(contender.busName);
    if (status !== 0 || pid === null) {
      result.reportError = `launcher command ended with ${status ?? 'a timeout'}${pid === null ? ', no owner of the name' : ''}` +
        (complaint.trim() ? `: ${complaint.trim()}` : '');
      return result;
    }
    // The bus starts what its service file names: it must be the build under measurement.
    const started = executableOf(pid);
    if (started !== realpathSync(contender.executable)) {
      result.reportError = `the bus started ${started ?? 'an unknown program'}, not ${contender.executable}`;
      return result;
    }
    const seen = await probe(probePath, 'wait', pid, START_TIMEOUT_MS, COLOUR_TOLERANCE,
      corner.x, corner.y, corner.rgb, centre.x, centre.y, centre.rgb);
    result.reportMs = seen === null ? null : elapsedMs(startedAt, BigInt(seen));
    const processes = processStarts(pid);
    await whenPageMarksLogged(startupLogPath(runDir), LATE_MARKS_TIMEOUT_MS);
    const log = readStartupLog(startupLogPath(runDir), startedAt);
    result.reportTimeline = { ...timelineOf({ startedAt, log, processes, requests: api.requestsSince(startedAt) }),
      'form-shown': result.reportMs };
    return result;
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
    pid ??= await nameOwnerPid(contender.busName);
    if (pid !== null) await stopTree(pid);
    rmSync(runDir, { recursive: true, force: true });
  }
}
