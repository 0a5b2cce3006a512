import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import type { Incident, Organization } from '../../core/records';
import { Badge, Button, Card, EmptyState, ErrorState, PageHeader, SeverityPalette } from '../../ui';
import { readItems, readList } from '../replyShape';
import './dispatch.css';
import { OrganizationSelect } from '../shared/OrganizationSelect';
import { AssignPanel } from './AssignPanel';

// What a row and a choice cannot do without; a reply lacking it counts as a failed load.
const INCIDENT_SHAPE = { id: 'text', ref: 'text' } as const;
const ORGANIZATION_SHAPE = { id: 'text', name: 'text', type: 'text' } as const;

// Verified incidents waiting for a responder organisation, with one assignment panel open at a time.
export function DispatchBoard() {
  const { tokens } = useAuth();
  const token = tokens?.accessToken ?? null;
  const [incidents, setIncidents] = useState<Incident[]>([]);
  const [organizations, setOrganizations] = useState<Organization[]>([]);
  const [openIncident, setOpenIncident] = useState<string | null>(null);
  const [chosen, setChosen] = useState('');
  const [error, setError] = useState<string | null>(null);
  // Counts every opening and closing of a panel. A reply carries the count of the panel it was asked
  // for, so a late reply for a panel since closed or replaced cannot fill the open one.
  const panelGeneration = useRef(0);

  useEffect(() => {
    if (!token) return;
    Api.commandIncidents(token, { status: 'verified' })
      .then((page) => readItems<Incident>(page, INCIDENT_SHAPE))
      .then(setIncidents, () => setIncidents([]));
  }, [token]);

  const openPanel = async (incidentId: string) => {
    const generation = ++panelGeneration.current;
    setOpenIncident(incidentId);
    setChosen('');
    setError(null);
    // Until its own reply arrives, the new panel offers nothing rather than the previous panel's choices.
    setOrganizations([]);
    if (!token) return;
    let eligible: Organization[];
    try {
      eligible = readList<Organization>(await Api.eligibleOrganizations(token, incidentId), ORGANIZATION_SHAPE);
    } catch {
      eligible = [];
    }
    if (panelGeneration.current === generation) setOrganizations(eligible);
  };

  const closePanel = () => {
    panelGeneration.current += 1;
    setOpenIncident(null);
  };

  const dispatch = async () => {
    if (!token || !openIncident || chosen === '') return;
    const generation = panelGeneration.current;
    setError(null);
    try {
      await Api.assignIncident(token, openIncident, { organizationId: chosen });
    } catch (failure) {
      setError(failureMessage(failure, 'Assign failed'));
      return;
    }
    // Only the panel that was dispatched closes; one opened meanwhile stays open.
    if (panelGeneration.current === generation) closePanel();
  };

  return (
    <div class="screen">
      <PageHeader title="Dispatch" subtitle="Assign verified incidents to responder organisations" />
      {error && <ErrorState message={error} />}
      {incidents.length === 0 ? (
        <EmptyState title="No incidents to dispatch" />
      ) : (
        <div class="card-list">
          {incidents.map((incident) => {
            const isOpen = incident.id === openIncident;
            return (
              <DispatchCard
                key={incident.id}
                incident={incident}
                isOpen={isOpen}
                onToggle={() => (isOpen ? closePanel() : void openPanel(incident.id))}
              >
                {isOpen && (
                  <AssignPanel label={`Assign ${incident.ref}`} onClose={closePanel}>
                    <OrganizationSelect
                      class="field-select dispatch-choice"
                      aria-label="Organisation"
                      organizations={organizations}
                      value={chosen}
                      onChange={setChosen}
                    />
                    <Button onClick={() => void dispatch()} disabled={chosen === ''}>
                      Dispatch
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
  isOpen,
  onToggle,
  children,
}: {
  incident: Incident;
  isOpen: boolean;
  onToggle: () => void;
  children?: ComponentChildren;
}) {
  const severity = SeverityPalette(incident.severity);
  return (
    <Card class="dispatch-card">
      <div class="dispatch-row">
        <div class="dispatch-summary">
          <div class="badge-row dispatch-meta">
            <span class="incident-ref">{incident.ref}</span>
            <Badge tone={severity.tone}>{severity.label}</Badge>
          </div>
          <p class="dispatch-title">{incident.title || incident.categorySlug}</p>
        </div>
        <Button variant="secondary" onClick={onToggle} expanded={isOpen}>
          {isOpen ? 'Close' : 'Assign'}
        </Button>
      </div>
      {children}
    </Card>
  );
}
