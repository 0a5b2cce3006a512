import { t } from '../../i18n/language';
import { ApiError, ConnectionFailure, replyStatus } from './transport';

/**
 * What a failed call says, the one rule every caller asks:
 * - `unreachable`: no reply (no connection, the connection broke), a time-out, throttling or a
 *   server fault (408, 429, 5xx): worth trying again; it says nothing about the session.
 * - `refused`: 401, the server no longer accepts the session's token.
 * - `stated`: any other refusal (4xx), with the server's message where it sent one.
 * - `unreadable`: a reply that could not be read, or a fault of the page itself.
 */
export type FailureKind = 'unreachable' | 'refused' | 'stated' | 'unreadable';

export function failureKind(error: unknown): FailureKind {
  const status = replyStatus(error);
  if (status === null) return error instanceof ConnectionFailure ? 'unreachable' : 'unreadable';
  if (status === 408 || status === 429 || status >= 500) return 'unreachable';
  if (status === 401) return 'refused';
  if (status >= 400 && status <= 499 && error instanceof ApiError) return 'stated';
  return 'unreadable';
}

/** A failure whose message is one of the page's own texts, fit to be shown as it is. */
export class PageFailure extends Error {}

/**
 * The text a screen shows for a failure: a server's message as sent, the page's own words for a
 * failure without one, and `fallback` for anything else. The engine's own texts ("Failed to
 * fetch", a JSON parser's complaint) are never shown: they are in English and meant for developers.
 */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof ApiError || error instanceof PageFailure) return error.message === '' ? fallback : error.message;
  switch (failureKind(error)) {
    case 'unreachable':
      return t(replyStatus(error) === null ? 'failure.noConnection' : 'failure.serverUnavailable');
    case 'unreadable':
      return replyStatus(error) === null ? fallback : t('failure.unreadableReply');
    default:
      return fallback;
  }
}
