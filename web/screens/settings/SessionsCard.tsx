import type { SessionRecord } from '../../core/api/records';
import { Card, formatDateTime } from '../../ui';
import { AccountRow } from './AccountRow';
import { useTexts } from '../../i18n/LanguageProvider';
import { LeftOutNotice } from '../shared/LeftOutNotice';

// Every session is offered for revocation, the one in use included.
export function SessionsCard({ sessions, onRevoke }: { sessions: SessionRecord[]; onRevoke: (id: string) => void }) {
  const t = useTexts();
  return (
    <Card class="account-card">
      <h2 class="section-heading">{t('settings.sessions')}</h2>
      {sessions.length === 0 ? (
        <p class="text-sm text-muted">{t('settings.noSessions')}</p>
      ) : (
        <ul class="account-rows">
          {sessions.map((session) => (
            <AccountRow
              key={session.id}
              label={session.userAgent ? session.userAgent : t('settings.unknownClient')}
              detail={formatDateTime(session.createdAt)}
              action={t('settings.revoke')}
              onAction={() => onRevoke(session.id)}
            />
          ))}
        </ul>
      )}
      <LeftOutNotice list={sessions} text="leftOut.records" />
    </Card>
  );
}
