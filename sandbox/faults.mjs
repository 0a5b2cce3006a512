// Fault injection for soak tests of the page's outbox: a seeded plan that decides, for each report
// the sandbox receives, whether it is answered as usual or meets one of the failures that real
// networks and servers give. Only a sandbox started with a plan uses it; without one the sandbox
// never fails on purpose.
import { HttpError } from './http.mjs';

/** Pseudo-random numbers in [0, 1) from a 32-bit seed (mulberry32): one seed, one sequence. */
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The refusals a plan can answer with, in the error envelope, nothing stored.
const REFUSALS = {
  unavailable: [503, 'unavailable', 'The service is briefly unavailable.'],
  'rate-limited': [429, 'rate_limited', 'Too many requests; try again shortly.'],
  timeout: [408, 'request_timeout', 'The request took too long.'],
  // The session's token stops working too: the client has to sign in again.
  'session-ended': [401, 'invalid_token', 'The access token is not valid or has been revoked.'],
  refused: [422, 'validation_error', 'This report cannot be accepted.'],
};

/**
 * Every fault a plan knows: the connection cut after the request arrived, before anything is
 * stored ("drop-before") or after the report is stored, before its reply ("drop-after"), and the
 * refusals above.
 */
export const FAULT_KINDS = ['drop-before', 'drop-after', ...Object.keys(REFUSALS)];

/** The message a refusal of this kind carries. */
export const faultMessage = (kind) => REFUSALS[kind]?.[2] ?? null;

function readReport(raw) {
  try {
    return JSON.parse(raw.toString('utf8'));
  } catch {
    return null;
  }
}

/**
 * A plan for `POST /incidents`. `weights` gives each fault kind its chance per report received
 * (together at most 1); the rest are answered as usual. `stuck(report)`, when given, picks reports
 * that are answered 503 every time for as long as it says so, without a draw. `attempts` logs every
 * report received: when, its body, the fault, the incident stored (if any) and when it was answered.
 */
export function createFaultPlan({ seed, weights, stuck = () => false }) {
  const total = Object.values(weights).reduce((sum, weight) => sum + weight, 0);
  for (const kind of Object.keys(weights)) {
    if (!FAULT_KINDS.includes(kind)) throw new Error(`Unknown fault kind "${kind}".`);
  }
  if (!(total >= 0 && total <= 1)) throw new Error('Fault weights must add up to at most 1.');
  const random = seededRandom(seed);
  const attempts = [];

  const draw = () => {
    let point = random();
    for (const [kind, weight] of Object.entries(weights)) {
      if (point < weight) return kind;
      point -= weight;
    }
    return null;
  };

  return {
    seed,
    attempts,
    covers: (method, path) => method === 'POST' && path === '/incidents',
    /** The next fault kind, or null for a report answered as usual. */
    draw,

    /**
     * Answers one report: `store()` keeps it and gives the reply, `answer(reply)` sends that;
     * `endSession()` revokes the caller's session, for a "session-ended" fault.
     */
    async handle({ res, raw, endSession }, store, answer) {
      const report = readReport(raw);
      const attempt = { at: Date.now(), report, fault: stuck(report) ? 'unavailable' : draw(), stored: null, answeredAt: null };
      attempts.push(attempt);
      const done = () => {
        attempt.answeredAt = Date.now();
      };
      if (attempt.fault === 'drop-before') {
        res.socket?.destroy();
        done();
        return;
      }
      const refusal = REFUSALS[attempt.fault];
      if (refusal) {
        if (attempt.fault === 'session-ended') endSession();
        done();
        throw new HttpError(...refusal);
      }
      const reply = await store();
      attempt.stored = reply?.id ?? null;
      if (attempt.fault === 'drop-after') res.socket?.destroy();
      else answer(reply);
      done();
    },

    /** How many reports met each fault, and how many were answered as usual. */
    tally() {
      const counts = Object.fromEntries([...FAULT_KINDS, 'none'].map((kind) => [kind, 0]));
      for (const attempt of attempts) counts[attempt.fault ?? 'none'] += 1;
      return counts;
    },
  };
}
