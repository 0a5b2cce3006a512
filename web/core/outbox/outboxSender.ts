import { replyStatus } from '../api/transport';
import { failureMessage } from '../load/failure';
import { OutboxStore, type OutboxEntry } from './outboxStore';
import type { Incident, IncidentReport } from '../api/records';

/** What one attempt at sending a waiting report came to. */
export type SendOutcome = 'sent' | 'wait' | 'sign-in' | 'refused';

// No reply at all (the request never left, or the connection broke), a time-out, a rate limit or
// a server fault: the report may well be accepted later. A 401 ends the session, not the report.
// Any other refusal will not change by sending the same report again. A success whose reply
// cannot be read was still accepted: sending it again would make a second copy.
export function failureOutcome(error: unknown): SendOutcome {
  const status = replyStatus(error);
  // The engine reports a request that got no reply as a TypeError; anything else without a
  // status is a fault of the page, not of the connection.
  if (status === null) return error instanceof TypeError ? 'wait' : 'refused';
  if (status === 408 || status === 429 || status >= 500) return 'wait';
  if (status >= 200 && status <= 299) return 'sent';
  if (status === 401) return 'sign-in';
  return 'refused';
}

/** Whether a report whose first sending failed so should wait in the outbox. */
export function worthKeeping(error: unknown): boolean {
  return failureOutcome(error) === 'wait';
}

const FIRST_DELAY_MS = 2_000;
const LONGEST_DELAY_MS = 60_000;

/** The pause before the next round after `failures` rounds in a row that could not send. */
export function retryDelay(failures: number): number {
  return Math.min(FIRST_DELAY_MS * 2 ** failures, LONGEST_DELAY_MS);
}

export interface OutboxSenderOptions {
  /** The signed-in account and how its session creates an incident, or null when nobody is signed in. */
  session(): { account: string; createIncident(report: IncidentReport): Promise<Incident> } | null;
  /** The created incident, or null when the server's reply could not be read. */
  onSent(entry: OutboxEntry, incident: Incident | null): void;
  onRefused(entry: OutboxEntry, message: string): void;
  onSignInNeeded(): void;
  /** The waiting list or the report in flight changed. */
  onChange(): void;
  delay?: (failures: number) => number;
}

export interface OutboxSender {
  /** Sends every waiting report of the signed-in account now, and starts the delays afresh. */
  sendNow(): void;
  /** Sends them after the first delay, unless a round or a delay is already under way. */
  sendSoon(): void;
  /** The report in flight, if any. */
  inFlight(): string | null;
  dispose(): void;
}

type RoundResult = 'done' | 'wait' | 'sign-in';

// Every window of the same profile shares the outbox: one round at a time across all of them, so
// that two windows never send the same report. An engine without the Web Locks interface, or one
// that refuses the lock itself, runs the round unguarded rather than not at all.
async function exclusively<T>(run: () => Promise<T>): Promise<T> {
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  if (!locks) return run();
  let started = false;
  try {
    return (await locks.request('velmora.outbox', () => {
      started = true;
      return run();
    })) as T;
  } catch (error) {
    if (started) throw error;
    return run();
  }
}

// One round at a time sends the account's reports one after the other, oldest first, so that a
// report is never in flight twice. A trigger during a round asks for one more round right after.
export function createOutboxSender(options: OutboxSenderOptions): OutboxSender {
  const delay = options.delay ?? retryDelay;
  let running = false;
  let again = false;
  let disposed = false;
  let failures = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let current: string | null = null;

  const setInFlight = (id: string | null) => {
    current = id;
    options.onChange();
  };

  async function sendOne(entry: OutboxEntry, createIncident: (report: IncidentReport) => Promise<Incident>): Promise<SendOutcome> {
    setInFlight(entry.id);
    let outcome: SendOutcome = 'sent';
    let incident: Incident | null = null;
    let failure: unknown;
    try {
      incident = await createIncident(entry.report);
    } catch (error) {
      outcome = failureOutcome(error);
      failure = error;
    }
    if (outcome === 'sent' || outcome === 'refused') OutboxStore.remove(entry.id);
    setInFlight(null);
    if (outcome === 'sent') options.onSent(entry, incident);
    if (outcome === 'refused') options.onRefused(entry, failureMessage(failure, ''));
    return outcome;
  }

  async function sendWaiting(): Promise<RoundResult> {
    const tried = new Set<string>();
    for (;;) {
      const session = options.session();
      if (disposed || !session) return 'done';
      // Read afresh: a report may have been cancelled or added while the last one was sent.
      const entry = OutboxStore.entries(session.account).find((waiting) => !tried.has(waiting.id));
      if (!entry) return 'done';
      tried.add(entry.id);
      const outcome = await sendOne(entry, session.createIncident);
      if (outcome === 'wait') return 'wait';
      if (outcome === 'sign-in') {
        options.onSignInNeeded();
        return 'sign-in';
      }
    }
  }

  async function round(): Promise<void> {
    if (running) {
      again = true;
      return;
    }
    clearTimeout(timer);
    timer = undefined;
    running = true;
    let result: RoundResult = 'done';
    try {
      do {
        again = false;
        result = await exclusively(sendWaiting);
      } while (again && !disposed);
    } catch {
      // Local storage refused a change: try again later rather than stop for good.
      result = 'wait';
    } finally {
      running = false;
    }
    if (disposed) return;
    // After a 401 nothing is tried until the next trigger (a sign-in brings a new token).
    if (result === 'wait') wait();
    else failures = 0;
  }

  function wait() {
    timer = setTimeout(() => {
      timer = undefined;
      void round();
    }, delay(failures++));
  }

  return {
    sendNow() {
      if (disposed) return;
      failures = 0;
      void round();
    },
    sendSoon() {
      if (!disposed && !running && timer === undefined) wait();
    },
    inFlight: () => current,
    dispose() {
      disposed = true;
      clearTimeout(timer);
    },
  };
}
