// Formats the desktop comparison: the figures against the project's goals, then the start-up
// timeline.
import { TIMELINE_ROWS } from './timeline.mjs';

export const median = (values) => {
  const known = values.filter((v) => v !== null && v !== undefined && Number.isFinite(v)).sort((a, b) => a - b);
  if (known.length === 0) return null;
  const mid = Math.floor(known.length / 2);
  return known.length % 2 ? known[mid] : (known[mid - 1] + known[mid]) / 2;
};

const ms = (v) => (v === null ? 'n/a' : `${Math.round(v)} ms`);
const mb = (v) => (v === null ? 'n/a' : `${(v / 1048576).toFixed(1)} MB`);
const ratio = (a, b) => (a === null || b === null ? 'n/a' : `${(a / b).toFixed(2)}×`);
const met = (value, limit) => (value <= limit ? 'met' : 'missed');

function row(cells) {
  return `| ${cells.join(' | ')} |`;
}

const count = (v) => (v === null ? 'n/a' : String(Math.round(v)));
const absent = () => '—';

// A comparison cell: the ratio, and the goal with its verdict when the figure has one against
// this reference.
function compared(a, b, goal) {
  if (goal === undefined) return '';
  if (goal === null || a === null || b === null) return ratio(a, b);
  return `${ratio(a, b)} (goal ≤ ${goal.toFixed(2)}×: ${met(a / b, goal)})`;
}

function timelineTable(samples, runs) {
  const lines = [];
  const timelines = (key, field) => samples[key].map((s) => s[field]).filter(Boolean);
  const columns = [
    ['host, restore', timelines('host', 'timeline')],
    ['host, "Report an emergency"', timelines('host', 'reportTimeline')],
    ['MiniBrowser, restore', timelines('minibrowser', 'timeline')],
    ['Chromium --app, restore', timelines('chromium', 'timeline')],
  ];
  const rows = [...TIMELINE_ROWS, ['form-shown', 'report form shown (paint probe)']];
  lines.push(row([`Start-up timeline (ms from spawn, median of ${runs} runs)`, ...columns.map(([label]) => label)]));
  lines.push(row(['---', ...columns.map(() => '---:')]));
  for (const [key, label] of rows) {
    const cells = columns.map(([, list]) => {
      const value = median(list.map((t) => t[key] ?? null));
      return value === null ? '—' : String(Math.round(value));
    });
    if (cells.every((c) => c === '—')) continue;
    lines.push(row([label, ...cells]));
  }
  return lines;
}

export function formatTable({ runs, samples, files, executable, serving, notes }) {
  const lines = [];
  const m = (key, field) => median(samples[key].map((s) => s[field] ?? null));
  // [label, field, format, goal against MiniBrowser, against Chromium, absolute goal of the host]:
  // a number is a goal, null a ratio without one, undefined no comparison (a host-only figure,
  // with a dash for the others).
  const figures = [
    ['cold start: spawn → first API request (restore)', 'startupMs', ms, 0.8, null],
    ['cold start: spawn → sign-in screen painted', 'paintMs', ms, null, 0.85],
    ['"Report an emergency" from a closed app (bus-started, session stored): spawn → report form shown',
      'reportMs', ms, undefined, undefined, 450],
    ['memory: PSS of the process tree, dashboard shown', 'dashboardBytes', mb, 0.65, 0.65],
    ['memory: the same after visiting every screen', 'tourBytes', mb, null, null],
    ['processes in the tree, dashboard shown', 'dashboardProcesses', count, undefined, undefined],
    ['processes in the tree, after visiting every screen', 'tourProcesses', count, undefined, undefined],
  ];
  lines.push(row(['Figure (median of ' + runs + ' runs after a warm-up)', 'VELMORA host', 'MiniBrowser', 'Chromium --app',
    'host / MiniBrowser (goal)', 'host / Chromium (goal)']));
  lines.push(row(['---', '---:', '---:', '---:', '---:', '---:']));
  for (const [label, field, format, miniGoal, chromiumGoal, hostGoal] of figures) {
    const host = m('host', field);
    const mini = m('minibrowser', field);
    const chrome = m('chromium', field);
    const hostOnly = miniGoal === undefined && chromiumGoal === undefined;
    const other = hostOnly ? absent : format;
    const hostCell = hostGoal === undefined || host === null ? format(host)
      : `${format(host)} (goal ≤ ${format(hostGoal)}: ${met(host, hostGoal)})`;
    lines.push(row([label, hostCell, other(mini), other(chrome),
      compared(host, mini, miniGoal), compared(host, chrome, chromiumGoal)]));
  }
  const total = files.reduce((sum, f) => sum + f.brotli, 0);
  lines.push(row(['page: the three files, brotli (≤ 100 kB)',
    `${(total / 1000).toFixed(1)} kB ${total <= 100_000 ? 'ok' : 'over'}`,
    files.map((f) => `${f.name} ${(f.brotli / 1000).toFixed(1)} kB`).join(', '), '', '', '']));
  lines.push(row(['executable size', `${mb(executable.file)} (stripped ${mb(executable.stripped)})`, '', '', '', '']));
  for (const s of serving) {
    lines.push(row([`serve ${s.key} through the scheme's rules (Google Benchmark, median)`,
      `${s.microseconds.toFixed(1)} µs (CPU ${s.cpuMicroseconds.toFixed(1)} µs)`, '', '', '', '']));
  }
  for (const note of notes) lines.push(`  ${note}`);
  lines.push('');
  lines.push(...timelineTable(samples, runs));
  lines.push('  Process starts come from /proc in 10 ms steps (MiniBrowser and Chromium: from their first process\'s start);');
  lines.push('  the host\'s own marks from VELMORA_STARTUP_LOG; the profile request and its answer from the API server\'s clock.');
  return lines.join('\n');
}
