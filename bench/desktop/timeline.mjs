// The start-up timeline: where the time from spawn to the first API request goes. The host writes
// its own marks under VELMORA_STARTUP_LOG (the program's start, the sandbox check, the toolkit,
// the window, the scheme handler's requests, the page's performance marks, the keychain read);
// the start of every process of a tree comes from /proc; the profile request and its answer from
// the API server's clock. Every figure is in milliseconds from the spawn.
import { existsSync, readFileSync } from 'node:fs';
import { RESTORE_PATH } from './api-server.mjs';
import { processTree } from './processes.mjs';

export const STARTUP_LOG = 'VELMORA_STARTUP_LOG';

const CLOCK_TICKS_PER_SECOND = 100; // USER_HZ, the unit of a process's start time in /proc/PID/stat

// [key, label]: the rows, in the order a start goes through them.
export const TIMELINE_ROWS = [
  ['main', 'shared libraries loaded (main entered)'],
  ['sandbox-checked', 'sandbox pre-check done'],
  ['gtk-ready', 'GTK ready'],
  ['window-asked', 'application started, window asked for'],
  ['window-created', 'window and web view created, document requested'],
  ['network-process', 'network process spawned'],
  ['sandbox-spawn', 'web process sandbox spawned (first bwrap)'],
  ['web-process', 'web process spawned'],
  ['window-mapped', 'window mapped'],
  ['document-served', 'index.html served'],
  ['module-served', 'the module served'],
  ['module-start', "the module's first statement run"],
  ['module-evaluated', 'the module evaluated (before the first render)'],
  ['first-render', 'first render done'],
  ['keychain-asked', 'keychain read asked for'],
  ['keychain-answered', 'keychain read answered'],
  ['profile-request', 'profile request sent (API server clock)'],
  ['profile-answered', 'profile answered (API server clock)'],
  ['session-restored', 'session restored on the page'],
  ['frame-drawn', 'frame and first screen in the document'],
];

// The host reads the page's late marks a while after the load, then writes this line.
const MARKS_DONE = 'page-marks-done';
const LOG_POLL_MS = 50;

function processStat(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

/** When the process started, in clock ticks since boot. */
function startTicks(pid) {
  const fields = processStat(pid);
  // starttime is field 22; the fields here start at field 3.
  return fields ? Number(fields[19]) : null;
}

// Chromium rewrites its processes' command lines into one text with spaces.
function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
  } catch {
    return [];
  }
}

// What role a process plays in the engine, or null for one the timeline does not follow.
function processRole(pid) {
  const [program = '', ...args] = commandLine(pid);
  const name = program.slice(program.lastIndexOf('/') + 1);
  if (name === 'WebKitNetworkProcess') return 'network-process';
  if (name === 'WebKitWebProcess') return 'web-process';
  if (name === 'bwrap') return 'sandbox-spawn';
  const type = args.find((a) => a.startsWith('--type='));
  if (type === '--type=renderer') return 'web-process';
  if (type === '--type=utility' && args.some((a) => a.includes('NetworkService'))) return 'network-process';
  return null;
}

/** The earliest start of each engine process in the tree, and the root's, in clock ticks since boot. */
export function processStarts(root) {
  const starts = {};
  for (const pid of processTree(root)) {
    const role = processRole(pid);
    const ticks = startTicks(pid);
    if (role === null || ticks === null) continue;
    if (!(role in starts) || ticks < starts[role]) starts[role] = ticks;
  }
  return { rootTicks: startTicks(root), starts };
}

/**
 * Waits until the host has written the page's late marks (at most `timeoutMs`); at once for a
 * program that keeps no log.
 */
export async function whenPageMarksLogged(path, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (existsSync(path) && Date.now() < deadline) {
    if (readFileSync(path, 'utf8').includes(` ${MARKS_DONE}\n`)) return;
    await new Promise((resolve) => setTimeout(resolve, LOG_POLL_MS));
  }
}

/** The host's marks, in ms from the spawn (hrtime ns): the first of each name. */
export function readStartupLog(path, startedAt) {
  let text;
  try {
    text = readFileSync(path, 'utf8');
  } catch {
    return { marks: {}, boottimeOffsetNs: null };
  }
  const marks = {};
  let boottimeOffsetNs = null;
  const first = (key, at) => {
    if (!(key in marks)) marks[key] = Number(BigInt(at) - startedAt) / 1e6;
  };
  for (const line of text.split('\n')) {
    const match = /^(\d+) (\S+)(?: (.*))?$/.exec(line);
    if (!match) continue;
    const [, at, name, detail = ''] = match;
    if (name === 'boottime') boottimeOffsetNs = BigInt(detail);
    else if (name === 'served' && detail === '/index.html') first('document-served', at);
    else if (name === 'served' && /^\/assets\/.*\.js$/.test(detail)) first('module-served', at);
    else if (name === 'page') first(detail, at);
    else if (name !== 'asked' && name !== 'served' && name !== MARKS_DONE) first(name, at);
  }
  return { marks, boottimeOffsetNs };
}

const ticksToNs = (ticks) => (BigInt(ticks) * 1_000_000_000n) / BigInt(CLOCK_TICKS_PER_SECOND);

/**
 * One run's timeline. Process starts (10 ms steps) are placed on the spawn's clock with the offset
 * the host wrote; for a program that writes none, they count from its first process's start.
 * `requests` are the API server's, from the spawn on.
 */
export function timelineOf({ startedAt, log, processes, requests }) {
  const timeline = { ...log.marks };
  const { rootTicks, starts } = processes;
  for (const [role, ticks] of Object.entries(starts)) {
    if (log.boottimeOffsetNs !== null) {
      timeline[role] = Number(ticksToNs(ticks) - log.boottimeOffsetNs - startedAt) / 1e6;
    } else if (rootTicks !== null) {
      timeline[role] = Number(ticksToNs(ticks - rootTicks)) / 1e6;
    }
  }
  const profile = requests.find((request) => request.path === RESTORE_PATH);
  if (profile) {
    timeline['profile-request'] = Number(profile.at - startedAt) / 1e6;
    if (profile.answeredAt !== null) timeline['profile-answered'] = Number(profile.answeredAt - startedAt) / 1e6;
  }
  return timeline;
}
