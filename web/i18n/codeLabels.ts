import { en } from './en';
import { t } from './language';
import type { TextKey } from './texts';

// The server names roles, states and types by codes ("agency-admin", "under_review",
// "fire_service"). A code the page knows has a text under "<kind>.<code>" in the catalogue and is
// shown in the current language; one it does not know is shown as sent, since it is still the
// best name there is.
export type CodeKind =
  | 'severity'
  | 'status'
  | 'alertSeverity'
  | 'role'
  | 'notificationStatus'
  | 'applicationState'
  | 'responderCategory'
  | 'disasterType'
  | 'disasterStatus'
  | 'disasterSeverity'
  | 'organisationType';

// Own members only, so that "constructor" and the like are shown as sent too.
const known = (key: string): key is TextKey => Object.hasOwn(en, key);

/** The text of a code in the current language; an unknown code as sent, a missing one as nothing. */
export function codeLabel(kind: CodeKind, code: string | null | undefined): string {
  if (code == null) return '';
  // A disaster's scale shares the incidents' words, and adds its own between high and critical.
  const key = [`${kind}.${code}`, kind === 'disasterSeverity' ? `severity.${code}` : ''].find(known);
  return key ? t(key) : code;
}

/** A user's roles in words, joined by ", "; a user without roles is a citizen. */
export function rolesLabel(roles: readonly string[]): string {
  return roles.length > 0 ? roles.map((role) => codeLabel('role', role)).join(', ') : t('common.citizen');
}
