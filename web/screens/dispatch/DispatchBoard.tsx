import type { ComponentChildren } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { Incident } from '../../core/api/records';
import { useAction } from '../../core/load/useAction';
import { useLoad } from '../../core/load/useLoad';
import { Badge, Button, Card, EmptyState, ErrorState, PageHeader, SeverityPalette } from '../../ui';
import { LivePausedNotice } from '../shared/LivePausedNotice';
import { OrganizationSelect } from '../shared/OrganizationSelect';
import { useMinuteClock, waitingText } from '../shared/waiting';
import { listHeading } from '../incidents/incidentFormat';
import { AssignPanel } from './AssignPanel';
import { dispatchOrder } from './dispatchOrder';
import { useQueueKeys } from './useQueueKeys';
import { useQueueSelection } from './useQueueSelection';
import { useTexts } from '../../i18n/LanguageProvider';
import './dispatch.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';


// Verified incidents waiting for a responder organisation, the most urgent and longest waiting
// first, with one assignment panel open at a time; worked through from the keyboard as well.
export function DispatchBoard() {
  const t = useTexts();
  // A board that cannot be loaded, or read, is an empty board. It follows live events, so that
  // newly verified incidents join the queue.
  const queue = useLoad({
    load: (operations) => operations.commandIncidents({ status: 'verified' }),
    remember: 'dispatchQueue',
    failureText: null,
    live: true,
  });
  const loaded = queue.data;
  const incidents = useMemo(() => dispatchOrder(loaded ?? []), [loaded]);
  const now = useMinuteClock();
  const selection = useQueueSelection(useMemo(() => incidents.map((incident) => incident.id), [incidents]));
  const [openIncident, setOpenIncident] = useState<string | null>(null);
  // The open panel's choices, never another panel's; a panel whose choices cannot be loaded offers none.
  const organizations =
    useLoad({
      load: (operations) => operations.eligibleOrganizations(openIncident ?? ''),
      failureText: null,
      keys: [openIncident],
      enabled: openIncident !== null,
    }).data ?? [];
  const [chosen, setChosen] = useState('');
  const assign = useAction({ failureText: t('dispatch.assignFailed') });
  // What the last dispatch did, said in a line that takes the focus (the row it came from leaves
  // the queue), unless the user has moved on to another panel meanwhile.
  const [dispatched, setDispatched] = useState<{ text: string; focus: boolean } | null>(null);
  const notice = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    if (dispatched?.focus) notice.current?.focus();
  }, [dispatched]);
  // Counts every opening and closing of a panel, so that a dispatch closes only the panel it was sent from.
  const panelGeneration = useRef(0);

  const openPanel = (incidentId: string) => {
    panelGeneration.current += 1;
    setOpenIncident(incidentId);
    setChosen('');
    setDispatched(null);
    assign.clearError();
  };

  const closePanel = () => {
    panelGeneration.current += 1;
    setOpenIncident(null);
  };

  useQueueKeys({
    move: selection.move,
    open: () => {
      if (selection.selected !== null && selection.selected !== openIncident) openPanel(selection.selected);
    },
    close: () => {
      if (openIncident !== null) closePanel();
    },
  });

  const dispatch = () => {
    if (!openIncident || chosen === '') return;
    const generation = panelGeneration.current;
    const ref = incidents.find((incident) => incident.id === openIncident)?.ref ?? '';
    const organisation = organizations.find((organization) => organization.id === chosen)?.name ?? '';
    void assign.run(
      (operations) => operations.assignIncident(openIncident, { organizationId: chosen }),
      // Only the panel that was dispatched closes; one opened meanwhile stays open. The server
      // decides what still waits, so the queue is loaded again.
      () => {
        const current = panelGeneration.current === generation;
        if (current) closePanel();
        setDispatched({ text: t('dispatch.dispatched', { ref, organisation }), focus: current });
        queue.reload();
      },
    );
  };

  return (
    <div class="screen">
      <PageHeader title={t('dispatch.title')} subtitle={t('dispatch.subtitle')} />
      <LivePausedNotice />
      <RefreshFailedNotice loaded={queue} />
      {assign.error && <ErrorState message={assign.error} />}
      <p ref={notice} class="dispatch-notice" role="status" tabIndex={-1}>
        {dispatched?.text}
      </p>
      {incidents.length === 0 ? (
        <EmptyState title={t('dispatch.none')} />
      ) : (
        <div class="card-list">
          {incidents.map((incident) => {
            const isOpen = incident.id === openIncident;
            return (
              <DispatchCard
                key={incident.id}
                incident={incident}
                waiting={waitingText(incident.createdAt, now)}
                isOpen={isOpen}
                isSelected={incident.id === selection.selected}
                onToggle={() => {
                  selection.select(incident.id);
                  if (isOpen) closePanel();
                  else openPanel(incident.id);
                }}
              >
                {isOpen && (
                  <AssignPanel label={t('dispatch.panel', { ref: incident.ref })} onClose={closePanel}>
                    <OrganizationSelect
                      class="field-select dispatch-choice"
                      aria-label={t('dispatch.organisation')}
                      organizations={organizations}
                      value={chosen}
                      onChange={setChosen}
                    />
                    <Button onClick={dispatch} disabled={chosen === ''}>
                      {t('dispatch.send')}
                    </Button>
                  </AssignPanel>
                )}
              </DispatchCard>
            );
          })}
        </div>
      )}
    </div>
  );
}

function DispatchCard({
  incident,
  waiting,
  isOpen,
  isSelected,
  onToggle,
  children,
}: {
  incident: Incident;
  waiting: string;
  isOpen: boolean;
  isSelected: boolean;
  onToggle: () => void;
  children?: ComponentChildren;
}) {
  const t = useTexts();
  const severity = SeverityPalette(incident.severity);
  const card = useRef<HTMLDivElement>(null);
  // The keyboard's selection stays in view as it moves.
  useEffect(() => {
    if (isSelected) card.current?.scrollIntoView?.({ block: 'nearest' });
  }, [isSelected]);
  return (
    <div
      ref={card}
      class={`dispatch-entry${isSelected ? ' dispatch-entry-selected' : ''}`}
      aria-current={isSelected ? 'true' : undefined}
    >
      <Card class="dispatch-card">
        <div class="dispatch-row">
          <div class="dispatch-summary">
            <div class="badge-row dispatch-meta">
              <span class="incident-ref">{incident.ref}</span>
              <Badge tone={severity.tone} kind={t('badge.severity')}>{severity.label}</Badge>
              {waiting && <span class="dispatch-waiting">{waiting}</span>}
            </div>
            <p class="dispatch-title">{listHeading(incident)}</p>
          </div>
          <Button
            variant="secondary"
            onClick={onToggle}
            expanded={isOpen}
            aria-label={t(isOpen ? 'dispatch.closeRef' : 'dispatch.assignRef', { ref: incident.ref })}
          >
            {isOpen ? t('common.close') : t('dispatch.assign')}
          </Button>
        </div>
        {children}
      </Card>
    </div>
  );
}
