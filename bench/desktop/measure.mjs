// Start-up and memory of each contender, observed from outside: the API server sees the restore's
// first request, the X server shows the sign-in screen's paint, /proc gives the memory, and
// xdotool clicks through the sidebar as a person would.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { stopTree, treePss } from './processes.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const START_TIMEOUT_MS = 20_000;
const COLOUR_TOLERANCE = 6;
const DASHBOARD_QUIET_MS = 1000;
const SCREEN_QUIET_MS = 500;
const SCREEN_TIMEOUT_MS = 6000;

function launch(contender, runDir, withSession) {
  const { command, args, env } = contender.launch(runDir, withSession);
  const startedAt = process.hrtime.bigint();
  const child = spawn(command, args, { env, stdio: 'ignore' });
  child.on('error', () => {});
  return { pid: child.pid, startedAt };
}

async function probe(probePath, ...args) {
  try {
    const { stdout } = await run(probePath, args.map(String), { timeout: START_TIMEOUT_MS + 5000 });
    return stdout.trim();
  } catch {
    return null;
  }
}

const elapsedMs = (from, to) => Number(to - from) / 1e6;

/** Spawn → the restore's first API request; then memory on the dashboard and after every screen. */
export async function restoreRun({ contender, api, calibration, probePath, workDir }) {
  const runDir = mkdtempSync(join(workDir, `${contender.key}-restore-`));
  const restored = api.nextRestore(START_TIMEOUT_MS);
  const { pid, startedAt } = launch(contender, runDir, true);
  const result = { startupMs: null, dashboardBytes: null, tourBytes: null, screensVisited: 0 };
  try {
    const at = await restored;
    if (at === null) return result;
    result.startupMs = elapsedMs(startedAt, at);
    const geometry = await probe(probePath, 'window', pid, START_TIMEOUT_MS);
    await api.settle(DASHBOARD_QUIET_MS, SCREEN_TIMEOUT_MS);
    result.dashboardBytes = treePss(pid).bytes;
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
    result.tourBytes = treePss(pid).bytes;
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
