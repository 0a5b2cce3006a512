import { failureKind, failureText } from '../api/failure';
import { replyStatus } from '../api/transport';
import type { CreatedIncident, IncidentReport } from '../api/records';
import { retryDelay } from '../shared/retrySchedule';
import { exclusively } from './outboxLock';
import { OutboxStore, type OutboxEntry } from './outboxStore';

/** What one attempt at sending a report came to. */
export type SendOutcome = 'sent' | 'wait' | 'sign-in' | 'refused';

// Unreachable: the report may well be accepted later. A 401 ends the session, not the report. Any
// other refusal will not change by sending the same report again. A success whose reply cannot be
// read was still accepted: sending it again would make a second copy.
export function failureOutcome(error: unknown): SendOutcome {
  const status = replyStatus(error);
  if (status !== null && status >= 200 && status <= 299) return 'sent';
  const kind = failureKind(error);
  if (kind === 'unreachable') return 'wait';
  if (kind === 'refused') return 'sign-in';
  return 'refused';
}

export interface OutboxSenderOptions {
  /** The signed-in account and how its session creates an incident, or null when nobody is signed in. */
  session(): { account: string; createIncident(report: IncidentReport): Promise<CreatedIncident> } | null;
  /** The created incident, or null when the server's reply could not be read. */
  onSent(entry: OutboxEntry, incident: CreatedIncident | null): void;
  onRefused(entry: OutboxEntry, message: string): void;
  onSignInNeeded(): void;
  /** The waiting list or the report in flight changed. */
  onChange(): void;
  delay?: (failures: number) => number;
}

export interface OutboxSender {
  /** Sends every waiting report of the signed-in account now, and starts their delays afresh. */
  sendNow(): void;
  /** The waiting list changed (here or in another window): sends what is due, then waits for the next. */
  wake(): void;
  /** The session has ended: nothing is sent until the next `sendNow` (a sign-in brings a new token). */
  holdUntilSignIn(): void;
  /** The report in flight, if any. */
  inFlight(): string | null;
  dispose(): void;
}

// One round at a time across every window of the profile, so that a report is never in flight twice.
const SENDING_LOCK = 'velmora.outbox.sending';

// Each waiting report keeps its own schedule, so one that keeps failing delays only itself. A
// round sends the due reports one after the other, an SOS before any other, and reads the list
// afresh before each, so that a report kept or cancelled meanwhile counts at once.
export function createOutboxSender(options: OutboxSenderOptions): OutboxSender {
  const delay = options.delay ?? retryDelay;
  let running = false;
  let again: 'due' | 'all' | null = null;
  let held = false;
  let disposed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let current: string | null = null;

  const setInFlight = (id: string | null) => {
    current = id;
    options.onChange();
  };

  async function sendOne(entry: OutboxEntry, createIncident: (report: IncidentReport) => Promise<CreatedIncident>, afresh: boolean): Promise<SendOutcome> {
    setInFlight(entry.id);
    let outcome: SendOutcome = 'sent';
    let incident: CreatedIncident | null = null;
    let failure: unknown;
    try {
      incident = await createIncident(entry.report);
    } catch (error) {
      outcome = failureOutcome(error);
      failure = error;
    }
    try {
      if (outcome === 'sent' || outcome === 'refused') await OutboxStore.remove(entry.id);
      if (outcome === 'wait') {
        const failures = afresh ? 0 : entry.tries;
        await OutboxStore.failedAgain(entry.id, failures + 1, Date.now() + delay(failures));
      }
    } finally {
      setInFlight(null);
    }
    if (outcome === 'sent') options.onSent(entry, incident);
    if (outcome === 'refused') options.onRefused(entry, failureText(failure, ''));
    return outcome;
  }

  // `all`: every report once, whatever its schedule (the connection is back, or a new session).
  async function sendDue(all: boolean): Promise<void> {
    const tried = new Set<string>();
    for (;;) {
      const session = options.session();
      if (disposed || held || !session) return;
      const now = Date.now();
      const due = OutboxStore.entries(session.account).filter((entry) => !tried.has(entry.id) && (all || entry.retryAt <= now));
      const entry = due.find((waiting) => waiting.sos) ?? due[0];
      if (!entry) return;
      tried.add(entry.id);
      if ((await sendOne(entry, session.createIncident, all)) === 'sign-in') {
        held = true;
        options.onSignInNeeded();
      }
    }
  }

  // The next round when the earliest report is due; none while nobody could send.
  function waitForNext() {
    clearTimeout(timer);
    timer = undefined;
    const session = options.session();
    if (disposed || held || !session) return;
    const next = Math.min(...OutboxStore.entries(session.account).map((entry) => entry.retryAt));
    if (!Number.isFinite(next)) return;
    timer = setTimeout(() => {
      timer = undefined;
      void round(false);
    }, Math.max(0, next - Date.now()));
  }

  async function round(all: boolean): Promise<void> {
    if (running) {
      if (again !== 'all') again = all ? 'all' : 'due';
      return;
    }
    clearTimeout(timer);
    timer = undefined;
    running = true;
    let failed = false;
    try {
      let mode = all;
      do {
        again = null;
        await exclusively(SENDING_LOCK, () => sendDue(mode));
        mode = again === 'all';
      } while (again !== null && !disposed);
    } catch {
      // Local storage refused a change: try again later rather than stop for good.
      failed = true;
    } finally {
      running = false;
    }
    if (disposed) return;
    if (failed) timer = setTimeout(() => void round(false), delay(0));
    else waitForNext();
  }

  return {
    sendNow() {
      if (disposed) return;
      held = false;
      void round(true);
    },
    wake() {
      if (!disposed && !running) waitForNext();
    },
    holdUntilSignIn() {
      held = true;
      clearTimeout(timer);
      timer = undefined;
    },
    inFlight: () => current,
    dispose() {
      disposed = true;
      clearTimeout(timer);
    },
  };
}
