// Bulk incidents for benchmarks: deterministic, spread over Kenya's bounding box.

const STATUSES = [
  'received', 'pending_verification', 'verified', 'assigned', 'accepted', 'en_route', 'arrived',
  'assistance_in_progress', 'resolved', 'closed', 'cancelled', 'escalated',
];
const SEVERITIES = ['low', 'moderate', 'high', 'critical'];
const LAT = [-4.7, 4.6];
const LNG = [33.9, 41.9];

// A small seeded generator so that every run produces the same world.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function generateIncidents(count, { now, categories, reporterIds }) {
  const random = mulberry32(0x7e1a);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const round = (value) => Math.round(value * 1e5) / 1e5;
  const incidents = [];
  for (let i = 1; i <= count; i += 1) {
    const n = String(i).padStart(5, '0');
    const category = pick(categories);
    const status = pick(STATUSES);
    const createdAt = new Date(now - Math.floor(random() * 14 * 24 * 60) * 60_000).toISOString();
    incidents.push({
      id: `inc-x${n}`,
      ref: `VLM-BX-${n}`,
      title: `${category.labelEn} (bulk ${i})`,
      description: 'Generated for load measurements.',
      categorySlug: category.slug,
      severity: pick(SEVERITIES),
      status,
      lat: round(LAT[0] + random() * (LAT[1] - LAT[0])),
      lng: round(LNG[0] + random() * (LNG[1] - LNG[0])),
      reporterId: pick(reporterIds),
      createdAt,
      updates: [{ id: `upd-x${n}`, toStatus: status, note: null, createdAt }],
    });
  }
  return incidents;
}
