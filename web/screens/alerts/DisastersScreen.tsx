import type { DisasterDashboard, DisasterEvent } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Card, EmptyState, ErrorState, LoadingState, PageHeader, StatTile } from '../../ui';

import './alerts.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';

function DisasterSummary({ summary }: { summary: DisasterDashboard }) {
  return (
    <div class="stat-grid disaster-summary">
      <StatTile value={summary.activeDisasters} label="Active disasters" />
      <StatTile value={summary.affectedEstimate} label="Affected estimate" />
      <Card class="disaster-by-type">
        <h2 class="disaster-by-type-heading">By type</h2>
        <div class="disaster-by-type-rows">
          {(summary.byType ?? []).map((entry, index) => (
            <div key={index} class="disaster-by-type-row">
              <span>{entry.type}</span>
              <span>{entry.count}</span>
            </div>
          ))}
        </div>
      </Card>
    </div>
  );
}

function DisasterCard({ event }: { event: DisasterEvent }) {
  return (
    <Card class="disaster-card">
      <div class="disaster-card-text">
        <div class="disaster-name">{event.name}</div>
        <div class="disaster-detail">
          {event.areaName ? `${event.type} · ${event.areaName}` : event.type}
        </div>
      </div>
      <div class="badge-row disaster-badges">
        {/* Disaster severities are free text from the server: always the warning tone, shown as sent. */}
        <Badge tone="warning">{event.severity}</Badge>
        <Badge tone="muted">{event.status}</Badge>
      </div>
    </Card>
  );
}

/** A summary of disaster activity above the list of disaster events, read-only. */
export function DisastersScreen() {
  // Both at once; if either fails, neither is shown, and the first failure is the one reported.
  // A summary reply without a body means no summary.
  const { data, loading, error, ...refresh } = useLoad({
    load: (api) => Promise.all([api.disasters(), api.disasterDashboard()]),
    remember: 'disasters',
    failureText: 'Failed to load disasters',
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
          <EmptyState title="No disaster events" />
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
      <PageHeader title="Disasters" subtitle="Disaster events and situational awareness" />
      <RefreshFailedNotice loaded={refresh} />
      {content}
    </div>
  );
}
