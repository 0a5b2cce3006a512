import type { LoginResult, Profile } from './records';
import { t } from '../../i18n/language';

// A reply that lacks what a screen reads is treated as a failed load: the screen shows this
// message instead of drawing empty rows, or throwing halfway through drawing them.
const unreadableReply = () => new Error(t('failure.unreadableReply'));

// "list": a list of records; "list or none": the same, or absent, or null.
type Kind = 'text' | 'number' | 'record' | 'list' | 'list or none';
export type Shape = Record<string, Kind>;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const isListOfRecords = (value: unknown) => Array.isArray(value) && value.every(isRecord);

function holds(found: unknown, kind: Kind): boolean {
  switch (kind) {
    case 'text':
      return typeof found === 'string';
    case 'number':
      return typeof found === 'number';
    case 'record':
      return isRecord(found);
    case 'list':
      return isListOfRecords(found);
    case 'list or none':
      return found == null || isListOfRecords(found);
  }
}

function fits(value: unknown, shape: Shape): boolean {
  return isRecord(value) && Object.entries(shape).every(([member, kind]) => holds(value[member], kind));
}

/** The reply as a record holding each member of the shape, or the unreadable-reply failure. */
export function readRecord<T>(reply: unknown, shape: Shape): T {
  if (!fits(reply, shape)) throw unreadableReply();
  return reply as T;
}

/** The reply as a list of such records, or the unreadable-reply failure. */
export function readList<T>(reply: unknown, shape: Shape): T[] {
  if (!Array.isArray(reply) || !reply.every((entry) => fits(entry, shape))) throw unreadableReply();
  return reply as T[];
}

/** The `items` of a page reply as a list of such records, or the unreadable-reply failure. */
export function readItems<T>(reply: unknown, shape: Shape): T[] {
  if (!isRecord(reply)) throw unreadableReply();
  return readList<T>(reply.items, shape);
}

const isOptionalText = (value: unknown) => value == null || typeof value === 'string';

/**
 * The signed-in user's profile. The frame prints the name and joins the roles, so a user that is
 * not a record, a name that is not text or roles that are not a list of texts make it unreadable.
 */
export function readProfile(reply: unknown): Profile {
  const user = isRecord(reply) ? reply.user : undefined;
  if (
    !isRecord(user) ||
    !isOptionalText(user.fullName) ||
    !(user.roles == null || (Array.isArray(user.roles) && user.roles.every((role) => typeof role === 'string')))
  ) {
    throw unreadableReply();
  }
  return reply as Profile;
}

/** A sign-in reply whose `tokens` hold a usable access token, or the unreadable-reply failure. */
export function readLoginResult(reply: unknown): LoginResult {
  const tokens = isRecord(reply) ? reply.tokens : undefined;
  if (!isRecord(tokens) || typeof tokens.accessToken !== 'string' || tokens.accessToken === '') {
    throw unreadableReply();
  }
  return reply as LoginResult;
}
