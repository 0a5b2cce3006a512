// Where a process's memory lies: its PSS summed by what is mapped (a library, the heap, anonymous
// memory, a shared-memory buffer), from /proc/PID/smaps. Shows the floor a process cannot go below.
import { readFileSync } from 'node:fs';

// A mapping's header line: address range, permissions, offset, device, inode, and its name if any.
const HEADER = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/;

function kindOf(name) {
  if (name === '') return '[anonymous]';
  if (name.startsWith('/memfd:') || name.startsWith('/dev/shm/')) return '[shared memory]';
  if (name.startsWith('/dev/dri/')) return '[graphics buffers]';
  return name.replace(/ \(deleted\)$/, '');
}

/** PSS in kB by mapping kind, largest first; an ended process gives an empty list. */
export function pssByMapping(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return [];
  }
  const totals = new Map();
  let current = null;
  for (const line of text.split('\n')) {
    const header = HEADER.exec(line);
    if (header) {
      current = kindOf(header[1].trim());
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss && current !== null) totals.set(current, (totals.get(current) ?? 0) + Number(pss[1]));
  }
  return [...totals].map(([mapping, kb]) => ({ mapping, kb })).sort((a, b) => b.kb - a.kb);
}

/** One line per process: its largest mappings and what the rest sums to, in MB. */
export function describeFloor(pid, label, largest = 6) {
  const mappings = pssByMapping(pid);
  const total = mappings.reduce((sum, m) => sum + m.kb, 0);
  const shown = mappings.slice(0, largest);
  const rest = total - shown.reduce((sum, m) => sum + m.kb, 0);
  const name = (m) => m.mapping.slice(m.mapping.lastIndexOf('/') + 1);
  return `${label} ${(total / 1024).toFixed(1)} MB: ` +
    [...shown.map((m) => `${name(m)} ${(m.kb / 1024).toFixed(1)}`), `the rest ${(rest / 1024).toFixed(1)}`].join(', ');
}
