import { useMemo } from 'preact/hooks';
import { Link, useHref, useLocation, useSearchParams } from 'react-router-dom';
import { useAuth } from '../../core/session/auth';
import { useOutbox } from '../../core/outbox/outbox';
import { hasCommandRole } from '../../core/session/roles';
import { useLoad } from '../../core/load/useLoad';
import { EmptyState, LoadedView, PageHeader } from '../../ui';
import { LivePausedNotice } from '../shared/LivePausedNotice';
import { paths } from '../shared/paths';
import { IncidentCardList } from './IncidentCardList';
import { IncidentFinder } from './IncidentFinder';
import { filterIncidents, readQuery, writeQuery, type IncidentQuery } from './incidentQuery';
import { WaitingReports } from './WaitingReports';
import { useTexts } from '../../i18n/LanguageProvider';
import './incidents.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { LeftOutNotice } from '../shared/LeftOutNotice';


// Command users follow every incident in the network, everyone else their own reports; both are
// reloaded on each live event.
export function IncidentListScreen() {
  const t = useTexts();
  const { me } = useAuth();
  const commandUser = hasCommandRole(me?.user.roles);
  const { sentCount } = useOutbox();
  const { data, loading, error, ...refresh } = useLoad({
    load: (api) => (commandUser ? api.commandIncidents() : api.myIncidents()),
    remember: commandUser ? 'commandIncidents' : 'myIncidents',
    failureText: t('incidents.loadFailed'),
    // Each waiting report that reaches the server loads the list again.
    keys: [commandUser, sentCount],
    live: true,
  });
  // The router's prefix of a location ("#" in the page), for the cards' plain links.
  const hrefPrefix = useHref(paths.dashboard).slice(0, -1);
  const loaded = data ?? [];
  // Command users narrow the list in the page; the location keeps the query, so that it survives
  // reloads and can be opened again from the history.
  const [search, setSearch] = useSearchParams();
  const query = useMemo(() => readQuery(search), [search]);
  const changeQuery = (next: IncidentQuery) => setSearch(writeQuery(next), { replace: true });
  const incidents = useMemo(() => (commandUser ? filterIncidents(loaded, query) : loaded), [commandUser, loaded, query]);
  const narrowed = commandUser && incidents.length < loaded.length;
  // The report form's word for a report the server took without naming the incident.
  const notice = (useLocation().state as { notice?: unknown } | null)?.notice;

  return (
    <div class="screen">
      <PageHeader
        title={t('incidents.title')}
        subtitle={commandUser ? t('incidents.subtitleCommand') : t('incidents.subtitleOwn')}
        actions={
          <Link to={paths.report} class="button button-primary">
            {t('report.title')}
          </Link>
        }
      />
      {typeof notice === 'string' && (
        <p class="list-notice" role="status">
          {notice}
        </p>
      )}
      <WaitingReports />
      <RefreshFailedNotice loaded={refresh} />
      <LeftOutNotice list={data} text="leftOut.incidents" />
      {commandUser && <LivePausedNotice />}
      {commandUser && <IncidentFinder query={query} onChange={changeQuery} shown={incidents.length} loaded={loaded.length} />}
      <LoadedView
        loading={loading}
        error={error}
        isEmpty={incidents.length === 0}
        empty={
          narrowed ? (
            <EmptyState title={t('incidents.noMatch')} description={t('incidents.noMatchHint')} />
          ) : (
            <EmptyState title={t('incidents.none')} description={t('incidents.noneHint')} />
          )
        }
      >
        <IncidentCardList incidents={incidents} hrefPrefix={hrefPrefix} term={commandUser ? query.text : ''} />
      </LoadedView>
    </div>
  );
}
