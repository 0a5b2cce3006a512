// A reply that lacks what a screen reads is treated as a failed load: the screen shows this
// message instead of drawing empty rows, or throwing halfway through drawing them.
export const UNREADABLE_REPLY = 'The server sent a reply that could not be read.';

type Shape = Record<string, 'text' | 'number' | 'record'>;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function fits(value: unknown, shape: Shape): boolean {
  if (!isRecord(value)) return false;
  return Object.entries(shape).every(([member, kind]) => {
    const found = value[member];
    if (kind === 'text') return typeof found === 'string';
    if (kind === 'number') return typeof found === 'number';
    return isRecord(found);
  });
}

/** The reply as a record holding each member of the shape, or the unreadable-reply failure. */
export function readRecord<T>(reply: unknown, shape: Shape): T {
  if (!fits(reply, shape)) throw new Error(UNREADABLE_REPLY);
  return reply as T;
}

/** The reply as a list of such records, or the unreadable-reply failure. */
export function readList<T>(reply: unknown, shape: Shape): T[] {
  if (!Array.isArray(reply) || !reply.every((entry) => fits(entry, shape))) throw new Error(UNREADABLE_REPLY);
  return reply as T[];
}

/** The `items` of a page reply as a list of such records, or the unreadable-reply failure. */
export function readItems<T>(reply: unknown, shape: Shape): T[] {
  if (!isRecord(reply)) throw new Error(UNREADABLE_REPLY);
  return readList<T>(reply.items, shape);
}
