import type { IncidentReport } from '../api/records';
import { IncidentSeverities } from '../api/severity';
import { exclusively } from './outboxLock';

// Reports that could not reach the server wait here, in the engine's local storage, which
// survives a restart of the app and of the computer. One list for the installation; each entry
// names the account that made it, and only that account ever sends it.
export const OUTBOX_KEY = 'velmora.outbox';
const STORE_LOCK = 'velmora.outbox';

export interface OutboxEntry {
  /** Made on this computer; never sent to the server. */
  id: string;
  account: string;
  report: IncidentReport;
  sos: boolean;
  savedAt: string;
  /** Tries that failed so far, the one that brought it here included. */
  tries: number;
  /** When it is due again (milliseconds since the epoch); 0: at once. */
  retryAt: number;
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const countOr = (value: unknown, fallback: number) => (Number.isFinite(value) && (value as number) >= 0 ? (value as number) : fallback);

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

// Entries kept before schedules were stored have none: they are due at once.
function readEntry(value: unknown): OutboxEntry | null {
  if (!isRecord(value) || !isText(value.id) || !isText(value.account) || !isReport(value.report)) return null;
  if (typeof value.sos !== 'boolean' || !isText(value.savedAt)) return null;
  const { id, account, report, sos, savedAt } = value;
  return { id, account, report, sos, savedAt, tries: countOr(value.tries, 0), retryAt: countOr(value.retryAt, 0) };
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
  return Array.isArray(stored) ? stored.map(readEntry).filter((entry): entry is OutboxEntry => entry !== null) : [];
}

function writeAll(entries: OutboxEntry[]): void {
  if (entries.length === 0) window.localStorage.removeItem(OUTBOX_KEY);
  else window.localStorage.setItem(OUTBOX_KEY, JSON.stringify(entries));
}

// Every change reads the list afresh and writes it back under the one lock of all windows.
const change = <T>(edit: (entries: OutboxEntry[]) => { entries: OutboxEntry[]; result: T }) =>
  exclusively(STORE_LOCK, () => {
    const { entries, result } = edit(readAll());
    writeAll(entries);
    return result;
  });

function newId(): string {
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
}

/** Read afresh at every call, so that nothing is sent from a stale copy. */
export const OutboxStore = {
  /** The account's entries, oldest first. */
  entries(account: string): OutboxEntry[] {
    return readAll().filter((entry) => entry.account === account);
  },
  has(id: string): boolean {
    return readAll().some((entry) => entry.id === id);
  },
  /**
   * Keeps a report whose first try failed, due again at `retryAt`. Fails when the engine refuses
   * to store it: the caller must not say that it was saved.
   */
  add(account: string, report: IncidentReport, sos: boolean, retryAt: number): Promise<OutboxEntry> {
    const entry: OutboxEntry = { id: newId(), account, report, sos, savedAt: new Date().toISOString(), tries: 1, retryAt };
    return change((entries) => ({ entries: [...entries, entry], result: entry }));
  },
  remove(id: string): Promise<void> {
    return change((entries) => ({ entries: entries.filter((entry) => entry.id !== id), result: undefined }));
  },
  /** Records another failed try; an entry removed meanwhile (cancelled in another window) stays removed. */
  failedAgain(id: string, tries: number, retryAt: number): Promise<void> {
    return change((entries) => ({
      entries: entries.map((entry) => (entry.id === id ? { ...entry, tries, retryAt } : entry)),
      result: undefined,
    }));
  },
};
