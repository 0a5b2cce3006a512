import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useAuth } from '../session/auth';
import { DesktopNotifier } from '../host/desktopNotifier';
import { tellHostOutbox } from '../host/background';
import { createOutboxSender, retryDelay, type OutboxSender } from './outboxSender';
import { OUTBOX_KEY, OutboxStore, accountOf, type OutboxEntry } from './outboxStore';
import type { Incident, IncidentReport } from '../api/records';
import { t } from '../../i18n/language';

/** A waiting report the server refused: it is out of the outbox, and the user is told why. */
export interface Refusal {
  id: string;
  account: string;
  label: string;
  message: string;
}

/** A report kept after a failure waits for its retry, or for the account's next sign-in (after a 401). */
export type KeptUntil = 'retry' | 'sign-in';

export interface OutboxValue {
  /** The signed-in account's waiting reports, oldest first. */
  waiting: OutboxEntry[];
  /** The waiting report in flight, if any. */
  sending: string | null;
  refusals: Refusal[];
  /** A send was answered 401: the reports wait for the same account to sign in again. */
  signInNeeded: boolean;
  /** Grows by one with each waiting report that reaches the server: a reload trigger. */
  sentCount: number;
  /**
   * Keeps a report whose first send failed, to send later (after a sign-in, for `sign-in`);
   * false when it could not be stored (nothing was saved).
   */
  keep(report: IncidentReport, sos: boolean, until?: KeptUntil): Promise<boolean>;
  cancel(id: string): Promise<void>;
  /** Tries every waiting report now (the live channel is back, for one). */
  sendNow(): void;
}

const NO_OUTBOX: OutboxValue = {
  waiting: [],
  sending: null,
  refusals: [],
  signInNeeded: false,
  sentCount: 0,
  keep: async () => false,
  cancel: async () => {},
  sendNow: () => {},
};

const OutboxContext = createContext<OutboxValue>(NO_OUTBOX);

export function useOutbox(): OutboxValue {
  return useContext(OutboxContext);
}

/** How a report is named to its user: its title, else "SOS emergency" or its category. */
export function reportLabel(report: IncidentReport): string {
  return report.title ? report.title : report.category;
}

/** What sign-out asks first while reports of the account wait; they are kept either way. */
export function signOutQuestion(waitingCount: number): string {
  return t('outbox.signOutQuestion', { count: waitingCount });
}

// Sends the signed-in account's waiting reports: at once when the session is there (restored at
// start or signed in), when the engine is back online and when asked to (the live channel
// reconnected), and otherwise after growing delays while they cannot be sent.
// Inside the host it also tells the host how many reports wait (a close keeps the process until
// they are sent) and whether one needs the user while the window is hidden (refused, or held for a
// sign-in).
export function OutboxProvider({ children, background = false }: { children?: ComponentChildren; background?: boolean }) {
  const { me, tokens, api, status } = useAuth();
  const account = accountOf(me?.user);
  const token = tokens?.accessToken ?? null;
  // The session's own operations: a 401 on a waiting report counts as a refused session too.
  const session = useRef<{ account: string; createIncident(report: IncidentReport): Promise<Incident> } | null>(null);
  session.current = account && token ? { account, createIncident: (report) => api.createIncident(report) } : null;

  const [changes, setChanges] = useState(0);
  const [refusals, setRefusals] = useState<Refusal[]>([]);
  const [signInNeeded, setSignInNeeded] = useState(false);
  const [sentCount, setSentCount] = useState(0);
  const [refusedWhileHidden, setRefusedWhileHidden] = useState(false);
  const hidden = useRef(background);
  hidden.current = background;
  useEffect(() => {
    if (!background) setRefusedWhileHidden(false);
  }, [background]);
  const changed = useCallback(() => setChanges((count) => count + 1), []);

  const sender = useRef<OutboxSender | null>(null);
  useEffect(() => {
    const created = createOutboxSender({
      session: () => session.current,
      onSent(entry: OutboxEntry, incident: Incident | null) {
        const reference = typeof incident?.ref === 'string' ? incident.ref : reportLabel(entry.report);
        void DesktopNotifier.notify(t('outbox.sent'), reference);
        setSentCount((count) => count + 1);
      },
      onRefused(entry, message) {
        const label = reportLabel(entry.report);
        const reason = message || t('outbox.refusedFallback');
        void DesktopNotifier.notify(t('outbox.notSent'), t('outbox.notSentBody', { label, reason }));
        setRefusals((list) => [...list, { id: entry.id, account: entry.account, label, message: reason }]);
        if (hidden.current) setRefusedWhileHidden(true);
      },
      onSignInNeeded: () => setSignInNeeded(true),
      onChange: changed,
    });
    sender.current = created;
    return () => created.dispose();
  }, [changed]);

  // Leaving offline mode counts as a new session: the server has just answered.
  const offline = status === 'offline';
  useEffect(() => {
    setSignInNeeded(false);
    if (account && token && !offline) sender.current?.sendNow();
  }, [account, token, offline]);

  useEffect(() => {
    const online = () => sender.current?.sendNow();
    window.addEventListener('online', online);
    return () => window.removeEventListener('online', online);
  }, []);

  const keep = useCallback(
    async (report: IncidentReport, sos: boolean, until: KeptUntil = 'retry') => {
      if (!account) return false;
      try {
        // It has just failed: the first retry comes after the first delay.
        await OutboxStore.add(account, report, sos, Date.now() + retryDelay(0));
      } catch {
        return false;
      }
      changed();
      if (until === 'sign-in') {
        sender.current?.holdUntilSignIn();
        setSignInNeeded(true);
      } else {
        sender.current?.wake();
      }
      return true;
    },
    [account, changed],
  );

  const cancel = useCallback(
    async (id: string) => {
      // The one in flight may already have reached the server; it cannot be called back.
      if (sender.current?.inFlight() === id) return;
      await OutboxStore.remove(id);
      changed();
    },
    [changed],
  );

  // Another window of the same profile changed the list: show it, and follow its schedule.
  useEffect(() => {
    const followed = (event: StorageEvent) => {
      if (event.key !== OUTBOX_KEY && event.key !== null) return;
      changed();
      sender.current?.wake();
    };
    window.addEventListener('storage', followed);
    return () => window.removeEventListener('storage', followed);
  }, [changed]);

  const sendNow = useCallback(() => sender.current?.sendNow(), []);

  const value = useMemo<OutboxValue>(
    () => ({
      waiting: account ? OutboxStore.entries(account) : [],
      sending: sender.current?.inFlight() ?? null,
      refusals: refusals.filter((refusal) => refusal.account === account),
      signInNeeded,
      sentCount,
      keep,
      cancel,
      sendNow,
    }),
    [account, changes, refusals, signInNeeded, sentCount, keep, cancel, sendNow],
  );

  const waitingCount = value.waiting.length;
  useEffect(() => tellHostOutbox(waitingCount, signInNeeded || refusedWhileHidden), [waitingCount, signInNeeded, refusedWhileHidden]);

  return <OutboxContext.Provider value={value}>{children}</OutboxContext.Provider>;
}
