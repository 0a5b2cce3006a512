import { BASE_MAP_ARCS, BASE_MAP_COUNTRIES } from 'virtual:base-map';

export type LatLngPair = [number, number];

/** A country of the base layer: its polygons, each a list of rings (outer first) of [lat, lng]. */
export interface BaseMapCountry {
  code: string;
  polygons: LatLngPair[][][];
}

/** Main towns, labelled on the base layer. The country is the one the point lies in. */
export const BASE_MAP_TOWNS: readonly { name: string; lat: number; lng: number; country: string }[] = [
  { name: 'Nairobi', lat: -1.286, lng: 36.817, country: 'KE' },
  { name: 'Mombasa', lat: -4.043, lng: 39.668, country: 'KE' },
  { name: 'Kisumu', lat: -0.092, lng: 34.768, country: 'KE' },
  { name: 'Nakuru', lat: -0.303, lng: 36.08, country: 'KE' },
  { name: 'Eldoret', lat: 0.514, lng: 35.27, country: 'KE' },
  { name: 'Garissa', lat: -0.453, lng: 39.646, country: 'KE' },
  { name: 'Lodwar', lat: 3.119, lng: 35.597, country: 'KE' },
  { name: 'Malindi', lat: -3.219, lng: 40.117, country: 'KE' },
  { name: 'Isiolo', lat: 0.354, lng: 37.582, country: 'KE' },
  { name: 'Voi', lat: -3.396, lng: 38.556, country: 'KE' },
  { name: 'Marsabit', lat: 2.335, lng: 37.99, country: 'KE' },
  { name: 'Wajir', lat: 1.747, lng: 40.057, country: 'KE' },
  { name: 'Mandera', lat: 3.92, lng: 41.82, country: 'KE' },
  { name: 'Moyale', lat: 3.47, lng: 39.06, country: 'KE' },
  { name: 'Kampala', lat: 0.347, lng: 32.582, country: 'UG' },
  { name: 'Juba', lat: 4.859, lng: 31.571, country: 'SS' },
  { name: 'Addis Ababa', lat: 9.03, lng: 38.74, country: 'ET' },
  { name: 'Mogadishu', lat: 2.047, lng: 45.318, country: 'SO' },
  { name: 'Arusha', lat: -3.387, lng: 36.683, country: 'TZ' },
  { name: 'Dar es Salaam', lat: -6.792, lng: 39.208, country: 'TZ' },
];

function decodeArc(flat: number[]): LatLngPair[] {
  const points: LatLngPair[] = [];
  let lng = 0;
  let lat = 0;
  for (let i = 0; i + 1 < flat.length; i += 2) {
    lng += flat[i];
    lat += flat[i + 1];
    points.push([lat / 100, lng / 100]);
  }
  return points;
}

/** The countries of the base layer, their rings joined from the shared borders. */
export function baseMapCountries(): BaseMapCountry[] {
  const arcs = BASE_MAP_ARCS.map(decodeArc);
  const ring = (references: number[]) =>
    references.flatMap((reference, index) => {
      const points = reference < 0 ? [...arcs[~reference]].reverse() : arcs[reference];
      // Each arc starts where the one before it ended.
      return index === 0 ? points : points.slice(1);
    });
  return BASE_MAP_COUNTRIES.map(({ code, polygons }) => ({ code, polygons: polygons.map((rings) => rings.map(ring)) }));
}
