import { DesktopNotifier } from './desktopNotifier';

export interface DesktopAlert {
  title: string;
  body: string;
}

// "Text" means a string, empty text included: an empty title or body is shown as empty.
export function alertForEvent(event: string, payload: unknown): DesktopAlert {
  const fields: Record<string, unknown> = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};
  const title = typeof fields.title === 'string' ? fields.title : 'VELMORA';
  let body: string;
  if (typeof fields.body === 'string') body = fields.body;
  else if (typeof fields.message === 'string') body = fields.message;
  else body = `New update: ${event}`;
  return { title, body };
}

/** The root's live handler: every event becomes a desktop notification, without waiting for it. */
export function raiseLiveAlert(event: string, payload: unknown): void {
  const { title, body } = alertForEvent(event, payload);
  void DesktopNotifier.notify(title, body);
}
