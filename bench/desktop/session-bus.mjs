// The session bus as the host's single instance sees it: who owns the application's name, waiting
// until a stopped instance has let it go, and the environment the bus gives the programs it starts.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const POLL_MS = 50;

function busCall(method, ...args) {
  return run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
    '--method', `org.freedesktop.DBus.${method}`, ...args], { timeout: 5000 });
}

/** The process id of the name's owner, or null when nobody owns it. */
export async function nameOwnerPid(name) {
  try {
    const { stdout } = await busCall('GetConnectionUnixProcessID', name);
    const match = /\(uint32 (\d+),\)/.exec(stdout);
    return match ? Number(match[1]) : null;
  } catch {
    return null;
  }
}

async function nameHasOwner(name) {
  const { stdout } = await busCall('NameHasOwner', name);
  return stdout.trim() === '(true,)';
}

/** Waits until nobody owns `name`; throws when it is still owned after `timeoutMs`. */
export async function waitUntilNameReleased(name, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (await nameHasOwner(name)) {
    if (Date.now() >= deadline) throw new Error(`${name} is still owned on the session bus after ${timeoutMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

/** Programs the bus starts from now on get this environment (a desktop session does the same). */
export async function setActivationEnvironment(env) {
  await run('dbus-update-activation-environment', ['--all'], { env, timeout: 5000 });
}
