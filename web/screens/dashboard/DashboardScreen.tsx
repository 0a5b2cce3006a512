import { useEffect, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { CommandDashboard } from '../../core/records';
import { hasCommandRole } from '../../core/roles';
import { Card, StatTile } from '../../ui';
import { readRecord } from '../replyShape';
import './dashboard.css';

const COUNTERS: readonly { label: string; field: keyof CommandDashboard }[] = [
  { label: 'Active emergencies', field: 'activeEmergencies' },
  { label: 'Unassigned', field: 'unassignedIncidents' },
  { label: 'Dispatches in progress', field: 'dispatchesInProgress' },
  { label: 'Resolved today', field: 'resolvedToday' },
];

// The landing view: who is signed in, and for command users the command-centre counters, fetched
// once per visit (no reload on live events).
export function DashboardScreen() {
  const { me, tokens } = useAuth();
  const token = tokens?.accessToken ?? null;
  const roles = me?.user.roles ?? [];
  const commandUser = hasCommandRole(roles);
  const [counters, setCounters] = useState<CommandDashboard | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!token || !commandUser) return;
    let current = true;
    const counterShape = Object.fromEntries(COUNTERS.map(({ field }) => [field, 'number' as const]));
    Api.commandDashboard(token)
      .then((reply) => readRecord<CommandDashboard>(reply, counterShape))
      .then(
        (reply) => current && setCounters(reply),
        (failure: unknown) => current && setError(failureMessage(failure, 'Failed to load')),
      );
    return () => {
      current = false;
    };
  }, [token, commandUser]);

  return (
    <div class="screen">
      <h1 class="page-title">Dashboard</h1>
      <p class="dashboard-greeting">
        Signed in as {me?.user.fullName ?? ''} · {roles.length > 0 ? roles.join(', ') : 'citizen'}
      </p>
      {commandUser && counters && (
        <div class="stat-grid dashboard-counters">
          {COUNTERS.map(({ label, field }) => (
            <StatTile key={field} value={counters[field]} label={label} />
          ))}
        </div>
      )}
      {!commandUser && (
        <Card class="dashboard-note">
          Citizen workspace ready. Incident reporting, history, and alerts will appear here.
        </Card>
      )}
      {error && <p class="dashboard-error">{error}</p>}
    </div>
  );
}
