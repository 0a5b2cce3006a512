import { useAuth } from '../../core/session/auth';
import type { CommandDashboard } from '../../core/api/records';
import { hasCommandRole } from '../../core/session/roles';
import { useLoad } from '../../core/load/useLoad';
import { StatTile, formatCount } from '../../ui';
import { CitizenDashboard } from './CitizenDashboard';
import { UrgentIncidents } from './UrgentIncidents';
import { useTexts } from '../../i18n/LanguageProvider';
import type { TextKey } from '../../i18n/texts';
import './dashboard.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { rolesLabel } from '../../i18n/codeLabels';

const COUNTERS: readonly { label: TextKey; field: keyof CommandDashboard }[] = [
  { label: 'dashboard.activeEmergencies', field: 'activeEmergencies' },
  { label: 'dashboard.unassigned', field: 'unassignedIncidents' },
  { label: 'dashboard.dispatchesInProgress', field: 'dispatchesInProgress' },
  { label: 'dashboard.resolvedToday', field: 'resolvedToday' },
];

// The landing view: who is signed in; for command users the command-centre counters, for everyone
// else the way to report, the alerts in force and their own reports. They
// follow live events, like the block of urgent incidents beside them, so the two always agree.
export function DashboardScreen() {
  const t = useTexts();
  const { me } = useAuth();
  const roles = me?.user.roles ?? [];
  const commandUser = hasCommandRole(roles);
  const { data: counters, error, ...refresh } = useLoad({
    load: (api) => api.commandDashboard(),
    failureText: t('dashboard.loadFailed'),
    keys: [commandUser],
    enabled: commandUser,
    live: true,
  });

  return (
    <div class="screen">
      <h1 class="page-title">{t('dashboard.title')}</h1>
      <p class="dashboard-greeting">
        {t('dashboard.signedInAs', { name: me?.user.fullName ?? '', roles: rolesLabel(roles) })}
      </p>
      <RefreshFailedNotice loaded={refresh} />
      {commandUser && counters && (
        <div class="stat-grid dashboard-counters">
          {COUNTERS.map(({ label, field }) => (
            <StatTile key={field} value={formatCount(counters[field])} label={t(label)} />
          ))}
        </div>
      )}
      {commandUser && <UrgentIncidents />}
      {!commandUser && <CitizenDashboard />}
      {error && (
        <p class="dashboard-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
