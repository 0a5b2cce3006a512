import type { ComponentChildren } from 'preact';
import type { User } from '../../core/api/records';
import { Badge, Card } from '../../ui';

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
  const roles = user?.roles ?? [];
  return (
    <Card class="profile-card">
      <h2 class="section-heading">Profile</h2>
      <dl class="profile-terms text-sm">
        <Term term="Name">{shown(user?.fullName)}</Term>
        <Term term="Phone">{shown(user?.phone)}</Term>
        <Term term="Email">{shown(user?.email)}</Term>
        <Term term="Roles">
          <span class="badge-row profile-roles">
            {roles.map((role, index) => (
              <Badge key={`${index}-${role}`} tone="muted">
                {role}
              </Badge>
            ))}
          </span>
        </Term>
      </dl>
    </Card>
  );
}
