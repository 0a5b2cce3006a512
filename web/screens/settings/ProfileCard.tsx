import type { ComponentChildren } from 'preact';
import type { User } from '../../core/api/records';
import { Badge, Card } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';
import { codeLabel } from '../../i18n/codeLabels';

const ABSENT = '—';

const shown = (value: string | null | undefined) => (value ? value : ABSENT);

function Term({ term, children }: { term: string; children: ComponentChildren }) {
  return (
    <div>
      <dt class="text-muted">{term}</dt>
      <dd class="profile-value">{children}</dd>
    </div>
  );
}

// The profile exactly as the session store holds it. A user without roles shows no badge: the
// "citizen" wording belongs to the sidebar.
export function ProfileCard({ user }: { user: User | null }) {
  const t = useTexts();
  const roles = user?.roles ?? [];
  return (
    <Card class="profile-card">
      <h2 class="section-heading">{t('settings.profile')}</h2>
      <dl class="profile-terms text-sm">
        <Term term={t('settings.name')}>{shown(user?.fullName)}</Term>
        <Term term={t('settings.phone')}>{shown(user?.phone)}</Term>
        <Term term={t('settings.email')}>{shown(user?.email)}</Term>
        <Term term={t('settings.roles')}>
          <span class="badge-row profile-roles">
            {roles.map((role, index) => (
              <Badge key={`${index}-${role}`} tone="muted">
                {codeLabel('role', role)}
              </Badge>
            ))}
          </span>
        </Term>
      </dl>
    </Card>
  );
}
