import type { IncidentReport, User } from '../api/records';
import { IncidentSeverities } from '../api/severity';

// Reports that could not reach the server wait here, in the engine's local storage, which
// survives a restart of the app and of the computer. One list for the installation; each entry
// names the account that made it, and only that account ever sends it.
const OUTBOX_KEY = 'velmora.outbox';

export interface OutboxEntry {
  /** Made on this computer; never sent to the server. */
  id: string;
  account: string;
  report: IncidentReport;
  sos: boolean;
  savedAt: string;
}

/** The account a profile belongs to: the server's key, else the phone number, else the address. */
export function accountOf(user: User | null | undefined): string | null {
  for (const key of [user?.id, user?.phone, user?.email]) {
    if (typeof key === 'string' && key !== '') return key;
  }
  return null;
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function isReport(value: unknown): value is IncidentReport {
  return (
    isRecord(value) &&
    isText(value.category) &&
    (IncidentSeverities as readonly unknown[]).includes(value.severity) &&
    (value.title === undefined || isText(value.title)) &&
    isText(value.description) &&
    Number.isFinite(value.lat) &&
    Number.isFinite(value.lng)
  );
}

function isEntry(value: unknown): value is OutboxEntry {
  return (
    isRecord(value) &&
    isText(value.id) &&
    isText(value.account) &&
    isReport(value.report) &&
    typeof value.sos === 'boolean' &&
    isText(value.savedAt)
  );
}

// Entries that cannot be read as reports (an edited or damaged store) are left out rather than
// sent half-formed; the readable ones still wait.
function readAll(): OutboxEntry[] {
  let stored: unknown;
  try {
    stored = JSON.parse(window.localStorage.getItem(OUTBOX_KEY) ?? '[]');
  } catch {
    return [];
  }
  return Array.isArray(stored) ? stored.filter(isEntry) : [];
}

function writeAll(entries: OutboxEntry[]): void {
  if (entries.length === 0) window.localStorage.removeItem(OUTBOX_KEY);
  else window.localStorage.setItem(OUTBOX_KEY, JSON.stringify(entries));
}

function newId(): string {
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

/** Read afresh at every call, so that nothing is sent from a stale copy. */
export const OutboxStore = {
  entries(account: string): OutboxEntry[] {
    return readAll().filter((entry) => entry.account === account);
  },
  has(id: string): boolean {
    return readAll().some((entry) => entry.id === id);
  },
  /** Throws when the engine refuses to store it: the caller must not say that it was saved. */
  add(account: string, report: IncidentReport, sos: boolean): OutboxEntry {
    const entry: OutboxEntry = { id: newId(), account, report, sos, savedAt: new Date().toISOString() };
    writeAll([...readAll(), entry]);
    return entry;
  },
  remove(id: string): void {
    writeAll(readAll().filter((entry) => entry.id !== id));
  },
};
