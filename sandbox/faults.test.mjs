// @vitest-environment node
// The sandbox's fault plan against the real server: each fault does what it says to the report
// and to the connection, and a seed gives the same faults again.
import { afterEach, describe, expect, it } from 'vitest';
import { createFaultPlan, faultMessage, seededRandom } from './faults.mjs';
import { startSandbox } from './server.mjs';

const TOKEN = 'sandbox-token-citizen';
const REPORT = { category: 'fire', severity: 'high', title: 'Soak', description: 'fault plan', lat: -1.28, lng: 36.81 };

let sandbox;
afterEach(async () => {
  await sandbox?.close();
  sandbox = undefined;
});

async function withPlan(weights) {
  await sandbox?.close();
  const plan = createFaultPlan({ seed: 7, weights });
  sandbox = await startSandbox({ port: 0, faults: plan });
  return plan;
}

const post = (path, body, token = TOKEN) =>
  fetch(`${sandbox.url}/api/v1${path}`, {
    method: 'POST',
    headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
const stored = () => sandbox.state.incidents.filter((incident) => incident.description === REPORT.description);

describe('seeded faults', () => {
  it('one seed gives one sequence, another seed another', () => {
    const take = (random) => Array.from({ length: 8 }, random);
    expect(take(seededRandom(42))).toEqual(take(seededRandom(42)));
    expect(take(seededRandom(42))).not.toEqual(take(seededRandom(43)));
    expect(take(seededRandom(42)).every((value) => value >= 0 && value < 1)).toBe(true);
  });

  it('draws each kind about as often as its weight, the same for the same seed', () => {
    const weights = { 'drop-before': 0.2, unavailable: 0.3 };
    const draws = (seed) => {
      const plan = createFaultPlan({ seed, weights });
      return Array.from({ length: 2000 }, () => plan.draw());
    };
    const first = draws(5);
    expect(draws(5)).toEqual(first);
    const share = (kind) => first.filter((drawn) => drawn === kind).length / first.length;
    expect(share('drop-before')).toBeCloseTo(0.2, 1);
    expect(share('unavailable')).toBeCloseTo(0.3, 1);
    expect(share(null)).toBeCloseTo(0.5, 1);
  });

  it.each([
    ['an unknown kind', { 'drop-later': 0.1 }],
    ['weights above 1', { 'drop-before': 0.6, refused: 0.6 }],
  ])('refuses %s', (_name, weights) => {
    expect(() => createFaultPlan({ seed: 1, weights })).toThrow();
  });
});

describe('each fault on the wire', () => {
  it.each([
    ['drop-before', 0],
    ['drop-after', 1],
  ])('%s cuts the connection without a reply; %i copy stored', async (kind, copies) => {
    const plan = await withPlan({ [kind]: 1 });
    await expect(post('/incidents', REPORT)).rejects.toThrow(TypeError);
    expect(stored()).toHaveLength(copies);
    // The engine may send the request again on its own after a cut: every copy is logged.
    expect(plan.attempts.length).toBeGreaterThanOrEqual(1);
    expect(plan.attempts.every((attempt) => attempt.fault === kind && attempt.report.description === REPORT.description)).toBe(true);
    expect(stored()).toHaveLength(plan.attempts.filter((attempt) => attempt.stored).length);
  });

  it.each([
    ['unavailable', 503],
    ['rate-limited', 429],
    ['timeout', 408],
    ['refused', 422],
  ])('%s answers %i with the envelope and stores nothing', async (kind, status) => {
    const plan = await withPlan({ [kind]: 1 });
    const reply = await post('/incidents', REPORT);
    expect(reply.status).toBe(status);
    expect((await reply.json()).error.message).toBe(faultMessage(kind));
    expect(stored()).toEqual([]);
    expect(plan.tally()).toMatchObject({ [kind]: 1, none: 0 });
  });

  it('session-ended answers 401 and ends the session: the token is refused from then on', async () => {
    await withPlan({ 'session-ended': 1 });
    const { devCode } = await (await post('/auth/otp/request', { phone: '+254700100001', purpose: 'login' })).json();
    const { tokens } = await (await post('/auth/otp/verify', { phone: '+254700100001', code: devCode, purpose: 'login' })).json();
    expect((await post('/incidents', REPORT, tokens.accessToken)).status).toBe(401);
    const profile = await fetch(`${sandbox.url}/api/v1/users/me`, { headers: { authorization: `Bearer ${tokens.accessToken}` } });
    expect(profile.status).toBe(401);
    expect(stored()).toEqual([]);
  });

  it('a stuck report is answered 503 for as long as it is stuck, the others as drawn', async () => {
    let holding = true;
    const plan = createFaultPlan({ seed: 3, weights: {}, stuck: (report) => holding && report?.title === 'Stuck' });
    sandbox = await startSandbox({ port: 0, faults: plan });
    expect((await post('/incidents', { ...REPORT, title: 'Stuck' })).status).toBe(503);
    expect((await post('/incidents', { ...REPORT, title: 'Other' })).status).toBe(201);
    holding = false;
    expect((await post('/incidents', { ...REPORT, title: 'Stuck' })).status).toBe(201);
    expect(plan.attempts.map((attempt) => attempt.fault)).toEqual(['unavailable', null, null]);
  });

  it('without a fault the report is stored and answered as usual, and other operations are never touched', async () => {
    const plan = await withPlan({});
    const reply = await post('/incidents', REPORT);
    expect(reply.status).toBe(201);
    expect(plan.attempts).toEqual([expect.objectContaining({ fault: null, stored: (await reply.json()).id })]);
    await withPlan({ unavailable: 1 });
    expect((await fetch(`${sandbox.url}/api/v1/incidents/mine`, { headers: { authorization: `Bearer ${TOKEN}` } })).status).toBe(200);
  });
});
