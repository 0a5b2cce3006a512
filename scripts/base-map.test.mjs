import { brotliCompressSync, constants } from 'node:zlib';
import { BASE_MAP_COUNTRIES, baseMapModuleSource, readCountriesTopology, reduceBaseMap } from './base-map.mjs';

describe('base map reduction', () => {
  const topology = readCountriesTopology();

  it('keeps whole hundredths of a degree and stores each shared border once', () => {
    const { arcs, countries } = reduceBaseMap(topology);
    expect(arcs.flat().every(Number.isInteger)).toBe(true);
    const references = countries.flatMap(({ polygons }) => polygons.flat(2)).map((reference) => (reference < 0 ? ~reference : reference));
    expect(new Set(references).size).toBe(arcs.length);
    // Kenya's border with Uganda is one arc, walked one way by each of them.
    const ring = (code) => new Set(countries.find((country) => country.code === code).polygons.flat(2).map((r) => (r < 0 ? ~r : r)));
    const kenya = ring('KE');
    expect([...ring('UG')].some((arc) => kenya.has(arc))).toBe(true);
  });

  it('refuses a topology without one of the countries', () => {
    const geometries = topology.objects.countries.geometries.filter((geometry) => String(geometry.id) !== BASE_MAP_COUNTRIES[3].id);
    expect(() => reduceBaseMap({ ...topology, objects: { countries: { geometries } } })).toThrow(/id 728 \(SS\)/);
  });

  it('stays a small part of the page', () => {
    const source = baseMapModuleSource(topology);
    const compressed = brotliCompressSync(source, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    console.log(`base map data: ${source.length} bytes, ${compressed} bytes brotli`);
    expect(compressed).toBeLessThan(4_000);
  });
});
