import type { DisasterDashboard, DisasterEvent } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Card, EmptyState, ErrorState, LoadingState, PageHeader, StatTile, formatCount } from '../../ui';

import { useTexts } from '../../i18n/LanguageProvider';
import './alerts.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { codeLabel } from '../../i18n/codeLabels';
import { LeftOutNotice } from '../shared/LeftOutNotice';

function DisasterSummary({ summary }: { summary: DisasterDashboard }) {
  const t = useTexts();
  return (
    <div class="stat-grid disaster-summary">
      <StatTile value={formatCount(summary.activeDisasters)} label={t('disasters.active')} />
      <StatTile value={formatCount(summary.affectedEstimate)} label={t('disasters.affected')} />
      <Card class="disaster-by-type">
        <h2 class="disaster-by-type-heading">{t('disasters.byType')}</h2>
        <div class="disaster-by-type-rows">
          {summary.byType.map((entry, index) => (
            <div key={index} class="disaster-by-type-row">
              <span>{codeLabel('disasterType', entry.type)}</span>
              <span>{formatCount(entry.count)}</span>
            </div>
          ))}
        </div>
      </Card>
    </div>
  );
}

function DisasterCard({ event }: { event: DisasterEvent }) {
  const type = codeLabel('disasterType', event.type);
  return (
    <Card class="disaster-card">
      <div class="disaster-card-text">
        <div class="disaster-name">{event.name}</div>
        <div class="disaster-detail">
          {event.areaName ? `${type} · ${event.areaName}` : type}
        </div>
      </div>
      <div class="badge-row disaster-badges">
        {/* Disaster severities are free text from the server: always the warning tone. */}
        <Badge tone="warning">{codeLabel('disasterSeverity', event.severity)}</Badge>
        <Badge tone="muted">{codeLabel('disasterStatus', event.status)}</Badge>
      </div>
    </Card>
  );
}

/** A summary of disaster activity above the list of disaster events, read-only. */
export function DisastersScreen() {
  const t = useTexts();
  // Both at once; if either fails, neither is shown, and the first failure is the one reported.
  // A summary reply without a body means no summary.
  const { data, loading, error, ...refresh } = useLoad({
    load: (api) => Promise.all([api.disasters(), api.disasterDashboard()]),
    remember: 'disasters',
    failureText: t('disasters.loadFailed'),
  });
  const events = data?.[0] ?? [];
  const summary = data?.[1] ?? null;

  let content;
  if (loading) content = <LoadingState />;
  else if (error) content = <ErrorState message={error} />;
  else
    content = (
      <>
        {summary && <DisasterSummary summary={summary} />}
        {events.length === 0 ? (
          <EmptyState title={t('disasters.none')} />
        ) : (
          <div class="card-list">
            {events.map((event) => (
              <DisasterCard key={event.id} event={event} />
            ))}
          </div>
        )}
      </>
    );

  return (
    <div class="screen">
      <PageHeader title={t('disasters.title')} subtitle={t('disasters.subtitle')} />
      <RefreshFailedNotice loaded={refresh} />
      <LeftOutNotice list={data?.[0]} text="leftOut.disasters" />
      {content}
    </div>
  );
}
