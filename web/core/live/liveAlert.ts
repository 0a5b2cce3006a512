import { GraveSeverities } from '../api/severity';
import { DesktopNotifier } from '../host/desktopNotifier';
import type { LiveEventHandler } from './liveChannel';
import { t } from '../../i18n/language';

export interface DesktopAlert {
  title: string;
  body: string;
  /** The incident the event is about, when it names one: a click on the notification opens it. */
  incidentId: string | null;
  /** Set for events about an incident, so that its newer notification replaces the older one. */
  tag?: string;
  /** Events of the gravest severities stay on screen until acted on. */
  requireInteraction: boolean;
}


const isText = (value: unknown): value is string => typeof value === 'string';

// "Text" means a string, empty text included: an empty title or body is shown as empty.
export function alertForEvent(event: string, payload: unknown): DesktopAlert {
  const fields: Record<string, unknown> = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};
  const title = isText(fields.title) ? fields.title : 'VELMORA';
  let body: string;
  if (isText(fields.body)) body = fields.body;
  else if (isText(fields.message)) body = fields.message;
  else body = t('notifications.newUpdate', { event });
  const incidentId = isText(fields.incidentId) && fields.incidentId.trim() !== '' ? fields.incidentId : null;
  return {
    title,
    body,
    incidentId,
    ...(incidentId === null ? {} : { tag: `incident:${incidentId}` }),
    requireInteraction: isText(fields.severity) && GraveSeverities.includes(fields.severity),
  };
}

// The router follows a change of the fragment made from outside it, so the handler, which sits
// outside the router, moves the page by the fragment alone; the window is brought forward first.
function openInPage(path: string): void {
  window.focus();
  window.location.hash = `#${path}`;
}

/**
 * The root's live handler: every event becomes a desktop notification, without waiting for it. A
 * click on one opens `pathFor` the event's incident (null when it names none).
 */
export function liveAlertHandler(pathFor: (incidentId: string | null) => string): LiveEventHandler {
  return (event, payload) => {
    const { title, body, incidentId, tag, requireInteraction } = alertForEvent(event, payload);
    void DesktopNotifier.notify(title, body, { tag, requireInteraction, onClick: () => openInPage(pathFor(incidentId)) });
  };
}
