// Process trees read from /proc: the proportional set size of a program with every process it
// started, what those processes are, and stopping such a tree.
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name may hold spaces and parentheses: fields resume after the last ')'.
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

/** The pid and every descendant of it that is alive now. */
export function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(entry);
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const pending = [root];
  while (pending.length) {
    const pid = pending.pop();
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function pssKilobytes(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

/** Summed PSS of the tree in bytes, and how many processes it holds. */
export function treePss(root) {
  const tree = processTree(root);
  return { bytes: tree.reduce((sum, pid) => sum + pssKilobytes(pid) * 1024, 0), processes: tree.length };
}

// The program a process runs, by its executable's file name (the kernel's name of a process is
// cut to 15 characters, "WebKitWebProces", and some programs rewrite their command line).
function programName(pid) {
  try {
    const executable = readlinkSync(`/proc/${pid}/exe`);
    return executable.slice(executable.lastIndexOf('/') + 1);
  } catch {
    return null;
  }
}

/** The tree's processes by program, e.g. "velmora-desktop, bwrap ×4, WebKitNetworkProcess". */
export function treeSummary(root) {
  const counts = new Map();
  for (const pid of processTree(root)) {
    const name = programName(pid);
    if (name !== null) counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts].map(([name, count]) => (count > 1 ? `${name} ×${count}` : name)).join(', ');
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/** Asks the tree to end (SIGTERM to its root), then kills whatever is left after `graceMs`. */
export async function stopTree(root, graceMs = 2000) {
  const tree = processTree(root);
  try {
    process.kill(root, 'SIGTERM');
  } catch {
    // already gone
  }
  const deadline = Date.now() + graceMs;
  while (Date.now() < deadline && tree.some(alive)) await new Promise((resolve) => setTimeout(resolve, 50));
  for (const pid of tree) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}
