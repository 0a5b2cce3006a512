import { Link, useHref } from 'react-router-dom';
import { useAuth } from '../../core/auth';
import { useLiveChannel } from '../../core/liveChannel';
import { hasCommandRole } from '../../core/roles';
import { EmptyState, ErrorState, LoadingState, PageHeader } from '../../ui';
import { IncidentCardList } from './IncidentCardList';
import { useIncidentList } from './useIncidentList';
import './incidents.css';

// Command users follow every incident in the network, reloaded on each live event; everyone else
// follows their own reports.
export function IncidentListScreen() {
  const { me, tokens } = useAuth();
  const { bump } = useLiveChannel();
  const commandUser = hasCommandRole(me?.user.roles);
  const { incidents, loading, error } = useIncidentList(tokens?.accessToken ?? null, commandUser, bump);
  const listHref = useHref('/incidents');

  return (
    <div class="screen">
      <PageHeader
        title="Incidents"
        subtitle={commandUser ? 'All incidents across the network (live)' : 'Your reported incidents'}
        actions={
          <Link to="/report" class="button button-primary">
            Report emergency
          </Link>
        }
      />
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
