import { useEffect, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { DisasterDashboard, DisasterEvent } from '../../core/records';
import { Badge, Card, EmptyState, ErrorState, LoadingState, PageHeader, StatTile } from '../../ui';
import { readList, readRecord } from '../replyShape';
import './alerts.css';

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
  const { tokens } = useAuth();
  const token = tokens?.accessToken;
  const [events, setEvents] = useState<DisasterEvent[]>([]);
  const [summary, setSummary] = useState<DisasterDashboard | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!token) return;
    let current = true;
    setLoading(true);
    // Both at once; if either fails, neither is shown, and the first failure is the one reported.
    // A summary reply without a body means no summary; one with a body must be readable.
    Promise.all([
      Api.disasters(token).then((reply) => readList<DisasterEvent>(reply, { id: 'text' })),
      Api.disasterDashboard(token).then((reply) =>
        reply == null ? null : readRecord<DisasterDashboard>(reply, { activeDisasters: 'number', affectedEstimate: 'number' }),
      ),
    ]).then(
      ([eventsReply, summaryReply]) => {
        if (!current) return;
        setEvents(eventsReply);
        setSummary(summaryReply);
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(failureMessage(failure, 'Failed to load disasters'));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [token]);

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
      {content}
    </div>
  );
}
