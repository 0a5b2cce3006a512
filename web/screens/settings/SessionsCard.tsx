import type { SessionRecord } from '../../core/api/records';
import { Card, formatDateTime } from '../../ui';
import { AccountRow } from './AccountRow';

// Every session is offered for revocation, the one in use included.
export function SessionsCard({ sessions, onRevoke }: { sessions: SessionRecord[]; onRevoke: (id: string) => void }) {
  return (
    <Card class="account-card">
      <h2 class="section-heading">Sessions</h2>
      {sessions.length === 0 ? (
        <p class="text-sm text-muted">No active sessions.</p>
      ) : (
        <ul class="account-rows">
          {sessions.map((session) => (
            <AccountRow
              key={session.id}
              label={session.userAgent ? session.userAgent : 'Unknown client'}
              detail={formatDateTime(session.createdAt)}
              action="Revoke"
              onAction={() => onRevoke(session.id)}
            />
          ))}
        </ul>
      )}
    </Card>
  );
}
