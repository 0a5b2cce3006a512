import { Link, useHref } from 'react-router-dom';
import { useAuth } from '../../core/auth';
import { useOutbox } from '../../core/outbox';
import type { Incident } from '../../core/records';
import { readItems, readList } from '../../core/replyShape';
import { hasCommandRole } from '../../core/roles';
import { useLoad } from '../../core/useLoad';
import { EmptyState, LoadedView, PageHeader } from '../../ui';
import { paths } from '../paths';
import { IncidentCardList } from './IncidentCardList';
import { WaitingReports } from './WaitingReports';
import './incidents.css';

// What a card cannot do without.
const INCIDENT_SHAPE = { id: 'text', ref: 'text' } as const;

// Command users follow every incident in the network, reloaded on each live event; everyone else
// follows their own reports.
export function IncidentListScreen() {
  const { me } = useAuth();
  const commandUser = hasCommandRole(me?.user.roles);
  const { sentCount } = useOutbox();
  const { data, loading, error } = useLoad({
    load: (api) => (commandUser ? api.commandIncidents() : api.myIncidents()),
    read: (reply) =>
      commandUser ? readItems<Incident>(reply, INCIDENT_SHAPE) : readList<Incident>(reply, INCIDENT_SHAPE),
    failureText: 'Failed to load incidents',
    // Each waiting report that reaches the server loads the list again.
    keys: [commandUser, sentCount],
    live: commandUser,
  });
  // The router's prefix of a location ("#" in the page), for the cards' plain links.
  const hrefPrefix = useHref(paths.dashboard).slice(0, -1);
  const incidents = data ?? [];

  return (
    <div class="screen">
      <PageHeader
        title="Incidents"
        subtitle={commandUser ? 'All incidents across the network (live)' : 'Your reported incidents'}
        actions={
          <Link to={paths.report} class="button button-primary">
            Report emergency
          </Link>
        }
      />
      <WaitingReports />
      <LoadedView
        loading={loading}
        error={error}
        isEmpty={incidents.length === 0}
        empty={<EmptyState title="No incidents yet" description="Report an emergency to see it here." />}
      >
        <IncidentCardList incidents={incidents} hrefPrefix={hrefPrefix} />
      </LoadedView>
    </div>
  );
}
