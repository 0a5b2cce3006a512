import { useAuth } from '../../core/session/auth';
import type { CommandDashboard } from '../../core/api/records';
import { hasCommandRole } from '../../core/session/roles';
import { useLoad } from '../../core/load/useLoad';
import { Card, StatTile } from '../../ui';
import { UrgentIncidents } from './UrgentIncidents';
import './dashboard.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';

const COUNTERS: readonly { label: string; field: keyof CommandDashboard }[] = [
  { label: 'Active emergencies', field: 'activeEmergencies' },
  { label: 'Unassigned', field: 'unassignedIncidents' },
  { label: 'Dispatches in progress', field: 'dispatchesInProgress' },
  { label: 'Resolved today', field: 'resolvedToday' },
];

// The landing view: who is signed in, and for command users the command-centre counters. They
// follow live events, like the block of urgent incidents beside them, so the two always agree.
export function DashboardScreen() {
  const { me } = useAuth();
  const roles = me?.user.roles ?? [];
  const commandUser = hasCommandRole(roles);
  const { data: counters, error, ...refresh } = useLoad({
    load: (api) => api.commandDashboard(),
    failureText: 'Failed to load',
    keys: [commandUser],
    enabled: commandUser,
    live: true,
  });

  return (
    <div class="screen">
      <h1 class="page-title">Dashboard</h1>
      <p class="dashboard-greeting">
        Signed in as {me?.user.fullName ?? ''} · {roles.length > 0 ? roles.join(', ') : 'citizen'}
      </p>
      <RefreshFailedNotice loaded={refresh} />
      {commandUser && counters && (
        <div class="stat-grid dashboard-counters">
          {COUNTERS.map(({ label, field }) => (
            <StatTile key={field} value={counters[field]} label={label} />
          ))}
        </div>
      )}
      {commandUser && <UrgentIncidents />}
      {!commandUser && (
        <Card class="dashboard-note">
          Citizen workspace ready. Incident reporting, history, and alerts will appear here.
        </Card>
      )}
      {error && (
        <p class="dashboard-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
