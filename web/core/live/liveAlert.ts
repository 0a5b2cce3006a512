import { GraveSeverities } from '../api/severity';
import { DesktopNotifier } from '../host/desktopNotifier';
import type { LiveEvent } from '../api/records';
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

// An empty title or body is shown as empty: only an absent one gives way.
export function alertForEvent(event: string, { title, body, message, incidentId, severity }: LiveEvent): DesktopAlert {
  return {
    title: title ?? 'VELMORA',
    body: body ?? message ?? t('notifications.newUpdate', { event }),
    incidentId,
    ...(incidentId === null ? {} : { tag: `incident:${incidentId}` }),
    requireInteraction: severity !== null && GraveSeverities.includes(severity),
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
