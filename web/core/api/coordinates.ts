// A plain decimal number, optionally signed and with an exponent: no hex, no blanks, no "Infinity".
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/**
 * Reads a coordinate that arrives as a number or as numeric text. Anything else — absent, null,
 * blank or non-numeric text — is NaN, so that an incident is never placed at 0, 0 by accident
 * (Number(null) and Number('') would both give 0).
 */
export function readCoordinate(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value !== 'string') return Number.NaN;
  const text = value.trim();
  return DECIMAL.test(text) ? Number(text) : Number.NaN;
}
