// Formats the one table of the desktop comparison.
const median = (values) => {
  const known = values.filter((v) => v !== null && Number.isFinite(v)).sort((a, b) => a - b);
  if (known.length === 0) return null;
  const mid = Math.floor(known.length / 2);
  return known.length % 2 ? known[mid] : (known[mid - 1] + known[mid]) / 2;
};

const ms = (v) => (v === null ? 'n/a' : `${Math.round(v)} ms`);
const mb = (v) => (v === null ? 'n/a' : `${(v / 1048576).toFixed(1)} MB`);
const ratio = (a, b) => (a === null || b === null ? 'n/a' : `${(a / b).toFixed(2)}×`);
const verdict = (a, b, limit) => (a === null || b === null ? '' : a / b <= limit ? ' ok' : ' over');

function row(cells) {
  return `| ${cells.join(' | ')} |`;
}

const count = (v) => (v === null ? 'n/a' : String(Math.round(v)));
const absent = () => '—';

// A comparison cell: the ratio, and against a target when the figure has one.
function compared(a, b, limit) {
  if (limit === undefined) return '';
  if (limit === null) return ratio(a, b);
  return `${ratio(a, b)} (≤ ${limit.toFixed(1)})${verdict(a, b, limit)}`;
}

export function formatTable({ runs, samples, files, executable, serving, notes }) {
  const lines = [];
  const m = (key, field) => median(samples[key].map((s) => s[field] ?? null));
  // [label, field, format, target against MiniBrowser, against Chromium]: a number is a target,
  // null a ratio without one, undefined no comparison. Host-only figures show a dash for the others.
  const figures = [
    ['cold start: spawn → first API request (restore)', 'startupMs', ms, 1.0, null],
    ['cold start: spawn → sign-in screen painted', 'paintMs', ms, 1.0, null],
    ['"Report an emergency" from a closed app (bus-started, session stored): spawn → report form shown',
      'reportMs', ms, undefined, undefined, true],
    ['memory: PSS of the process tree, dashboard shown', 'dashboardBytes', mb, 0.9, 0.7],
    ['memory: the same after visiting every screen', 'tourBytes', mb, 0.9, 0.7],
    ['processes in the tree, dashboard shown', 'dashboardProcesses', count, undefined, undefined],
    ['processes in the tree, after visiting every screen', 'tourProcesses', count, undefined, undefined],
  ];
  lines.push(row(['Figure (median of ' + runs + ' runs after a warm-up)', 'VELMORA host', 'MiniBrowser', 'Chromium --app',
    'host / MiniBrowser (target)', 'host / Chromium (target)']));
  lines.push(row(['---', '---:', '---:', '---:', '---:', '---:']));
  for (const [label, field, format, miniLimit, chromiumLimit, hostOnly] of figures) {
    const host = m('host', field);
    const mini = m('minibrowser', field);
    const chrome = m('chromium', field);
    const other = hostOnly ? absent : format;
    lines.push(row([label, format(host), other(mini), other(chrome),
      compared(host, mini, miniLimit), compared(host, chrome, chromiumLimit)]));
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
  return lines.join('\n');
}
