// Reduces Natural Earth's 50m countries (the world-atlas package, public domain) to Kenya and its
// five neighbours for the map's own base layer, which must read without any tile server. It runs
// at build time; the page receives the result as the module `virtual:base-map`.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

// ISO 3166-1 numeric codes, as world-atlas gives them as feature ids.
export const BASE_MAP_COUNTRIES = [
  { id: '404', code: 'KE' },
  { id: '231', code: 'ET' },
  { id: '706', code: 'SO' },
  { id: '728', code: 'SS' },
  { id: '800', code: 'UG' },
  { id: '834', code: 'TZ' },
];

// Coordinates are kept in hundredths of a degree (about 1 km), plenty at the zooms where tiles are missed.
export const BASE_MAP_UNITS_PER_DEGREE = 100;

export function readCountriesTopology() {
  const require = createRequire(import.meta.url);
  return JSON.parse(readFileSync(require.resolve('world-atlas/countries-50m.json'), 'utf8'));
}

// Points closer than this (in hundredths of a degree) to the line through their neighbours are
// dropped; at the first view one pixel is about two hundredths.
export const BASE_MAP_TOLERANCE = 1;

// Douglas–Peucker: keeps the ends, and every point that strays further than the tolerance.
function simplify(points) {
  const keep = new Array(points.length).fill(false);
  keep[0] = keep[points.length - 1] = true;
  const stack = [[0, points.length - 1]];
  while (stack.length > 0) {
    const [first, last] = stack.pop();
    const [ax, ay] = points[first];
    const [bx, by] = points[last];
    const length = Math.hypot(bx - ax, by - ay);
    let farthest = -1;
    let distance = BASE_MAP_TOLERANCE;
    for (let i = first + 1; i < last; i += 1) {
      const [px, py] = points[i];
      const d = length === 0 ? Math.hypot(px - ax, py - ay) : Math.abs((bx - ax) * (ay - py) - (ax - px) * (by - ay)) / length;
      if (d > distance) {
        distance = d;
        farthest = i;
      }
    }
    if (farthest >= 0) {
      keep[farthest] = true;
      stack.push([first, farthest], [farthest, last]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

// One arc of a quantized topology as [longitude, latitude] pairs in hundredths of a degree.
function decodeArc(topology, arc) {
  const { scale, translate } = topology.transform;
  const points = [];
  let x = 0;
  let y = 0;
  for (const [dx, dy] of arc) {
    x += dx;
    y += dy;
    const point = [
      Math.round((x * scale[0] + translate[0]) * BASE_MAP_UNITS_PER_DEGREE),
      Math.round((y * scale[1] + translate[1]) * BASE_MAP_UNITS_PER_DEGREE),
    ];
    const last = points[points.length - 1];
    if (!last || last[0] !== point[0] || last[1] !== point[1]) points.push(point);
  }
  return simplify(points);
}

/**
 * The shared borders once each, and each country as rings of arc references, so that a border
 * between two neighbours is stored once.
 *
 * `arcs[i]` is a flat list: the first point's longitude and latitude in hundredths of a degree,
 * then the differences to each following point. A ring lists arc references; `~i` (that is,
 * `-i - 1`) is arc `i` walked backwards. `countries[n].polygons` is a list of polygons, each a list
 * of rings (the outer one first).
 */
export function reduceBaseMap(topology) {
  const byId = new Map(topology.objects.countries.geometries.map((geometry) => [String(geometry.id), geometry]));
  const newIndex = new Map();
  const arcs = [];
  const reference = (index) => {
    const original = index < 0 ? ~index : index;
    if (!newIndex.has(original)) {
      newIndex.set(original, arcs.length);
      const points = decodeArc(topology, topology.arcs[original]);
      const flat = [...points[0]];
      for (let i = 1; i < points.length; i += 1) flat.push(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
      arcs.push(flat);
    }
    const mapped = newIndex.get(original);
    return index < 0 ? ~mapped : mapped;
  };
  const countries = BASE_MAP_COUNTRIES.map(({ id, code }) => {
    const geometry = byId.get(id);
    if (!geometry) throw new Error(`world-atlas has no country with id ${id} (${code})`);
    const polygons = geometry.type === 'Polygon' ? [geometry.arcs] : geometry.arcs;
    return { code, polygons: polygons.map((rings) => rings.map((ring) => ring.map(reference))) };
  });
  return { arcs, countries };
}

/** The source of the page's `virtual:base-map` module. */
export function baseMapModuleSource(topology = readCountriesTopology()) {
  const { arcs, countries } = reduceBaseMap(topology);
  return `export const BASE_MAP_ARCS = ${JSON.stringify(arcs)};\nexport const BASE_MAP_COUNTRIES = ${JSON.stringify(countries)};\n`;
}
