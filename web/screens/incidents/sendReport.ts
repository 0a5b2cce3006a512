import type { ApiCatalogue } from '../../core/api/catalogue';
import type { IncidentReport } from '../../core/api/records';
import type { KeptUntil, OutboxValue } from '../../core/outbox/outbox';
import { failureOutcome } from '../../core/outbox/outboxSender';

/**
 * What became of a report sent from the form: stored (with the new incident's key, or null when
 * the reply named none), or kept in the outbox to be sent later.
 */
export type ReportOutcome = { stored: string | null } | { kept: KeptUntil };

// Any 2xx means the server took the report: it is never sent again, even when its reply cannot
// be read. Without a reply, with one that says "later", or with an ended session, the report is
// kept for the outbox to send (after the next sign-in, for an ended session). Anything else, or a
// report the outbox could not store, is the form's failure to show.
export async function sendReport(api: ApiCatalogue, report: IncidentReport, sos: boolean, keep: OutboxValue['keep']): Promise<ReportOutcome> {
  try {
    return { stored: (await api.createIncident(report)).id };
  } catch (failure) {
    const outcome = failureOutcome(failure);
    if (outcome === 'sent') return { stored: null };
    const until: KeptUntil | null = outcome === 'wait' ? 'retry' : outcome === 'sign-in' ? 'sign-in' : null;
    if (until && (await keep(report, sos, until))) return { kept: until };
    throw failure;
  }
}
