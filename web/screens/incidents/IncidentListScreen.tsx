import { Link, useHref } from 'react-router-dom';
import { useAuth } from '../../core/auth';
import { useLiveChannel } from '../../core/liveChannel';
import { useOutbox } from '../../core/outbox';
import { hasCommandRole } from '../../core/roles';
import { Button, EmptyState, ErrorState, LoadingState, PageHeader } from '../../ui';
import { IncidentCardList } from './IncidentCardList';
import { useIncidentList } from './useIncidentList';
import { WaitingReports } from './WaitingReports';
import './incidents.css';

// Command users follow every incident in the network, reloaded on each live event; everyone else
// follows their own reports.
export function IncidentListScreen() {
  const { me, tokens } = useAuth();
  const { bump } = useLiveChannel();
  const { sentCount } = useOutbox();
  const commandUser = hasCommandRole(me?.user.roles);
  // Both counters only grow: each live event and each waiting report that reaches the server
  // changes their sum, and so reloads the list.
  const { incidents, loading, error } = useIncidentList(tokens?.accessToken ?? null, commandUser, bump + sentCount);
  const listHref = useHref('/incidents');

  return (
    <div class="screen">
      <PageHeader
        title="Incidents"
        subtitle={commandUser ? 'All incidents across the network (live)' : 'Your reported incidents'}
        actions={
          <Link to="/report">
            <Button variant="primary">Report emergency</Button>
          </Link>
        }
      />
      <WaitingReports />
      {loading ? (
        <LoadingState />
      ) : error ? (
        <ErrorState message={error} />
      ) : incidents.length === 0 ? (
        <EmptyState title="No incidents yet" description="Report an emergency to see it here." />
      ) : (
        <IncidentCardList incidents={incidents} listHref={listHref} />
      )}
    </div>
  );
}
