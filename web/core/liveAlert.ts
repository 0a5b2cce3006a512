import { DesktopNotifier } from './desktopNotifier';

export interface DesktopAlert {
  title: string;
  body: string;
  /** Where a click on the notification leads: the incident the event names, else the notification centre. */
  path: string;
  /** Set for events about an incident, so that its newer notification replaces the older one. */
  tag?: string;
  /** Events of the gravest severities stay on screen until acted on. */
  requireInteraction: boolean;
}

const GRAVE_SEVERITIES = new Set(['critical', 'extreme']);

const isText = (value: unknown): value is string => typeof value === 'string';

// "Text" means a string, empty text included: an empty title or body is shown as empty.
export function alertForEvent(event: string, payload: unknown): DesktopAlert {
  const fields: Record<string, unknown> = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};
  const title = isText(fields.title) ? fields.title : 'VELMORA';
  let body: string;
  if (isText(fields.body)) body = fields.body;
  else if (isText(fields.message)) body = fields.message;
  else body = `New update: ${event}`;
  const incidentId = isText(fields.incidentId) && fields.incidentId.trim() !== '' ? fields.incidentId : null;
  return {
    title,
    body,
    path: incidentId === null ? '/notifications' : `/incidents/${encodeURIComponent(incidentId)}`,
    ...(incidentId === null ? {} : { tag: `incident:${incidentId}` }),
    requireInteraction: isText(fields.severity) && GRAVE_SEVERITIES.has(fields.severity),
  };
}

// The router follows a change of the fragment made from outside it, so the handler, which sits
// outside the router, moves the page by the fragment alone; the window is brought forward first.
function openInPage(path: string): void {
  window.focus();
  window.location.hash = `#${path}`;
}

/** The root's live handler: every event becomes a desktop notification, without waiting for it. */
export function raiseLiveAlert(event: string, payload: unknown): void {
  const { title, body, path, tag, requireInteraction } = alertForEvent(event, payload);
  void DesktopNotifier.notify(title, body, { tag, requireInteraction, onClick: () => openInPage(path) });
}
