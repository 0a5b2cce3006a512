import { BASE_MAP_TOWNS, baseMapCountries, type LatLngPair } from './baseMapShapes';

// Even–odd ray casting over every ring of the country, holes included.
function inside(polygons: LatLngPair[][][], [lat, lng]: LatLngPair): boolean {
  let crossings = 0;
  for (const ring of polygons.flat()) {
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i, i += 1) {
      const [latI, lngI] = ring[i];
      const [latJ, lngJ] = ring[j];
      if (latI > lat !== latJ > lat && lng < ((lngJ - lngI) * (lat - latI)) / (latJ - latI) + lngI) crossings += 1;
    }
  }
  return crossings % 2 === 1;
}

describe('base map shapes', () => {
  const countries = baseMapCountries();

  it('holds Kenya and its five neighbours as closed rings', () => {
    expect(countries.map(({ code }) => code).sort()).toEqual(['ET', 'KE', 'SO', 'SS', 'TZ', 'UG']);
    for (const { code, polygons } of countries) {
      for (const ring of polygons.flat()) {
        expect(ring.length, code).toBeGreaterThan(3);
        expect(ring[ring.length - 1], code).toEqual(ring[0]);
      }
    }
  });

  it('puts every labelled town inside its own country and no other', () => {
    for (const town of BASE_MAP_TOWNS) {
      const holders = countries.filter(({ polygons }) => inside(polygons, [town.lat, town.lng])).map(({ code }) => code);
      expect(holders, town.name).toEqual([town.country]);
    }
  });

  it('leaves the sea and the lake outside every country, with borders through Lake Victoria', () => {
    const indianOcean: LatLngPair = [-3, 42];
    expect(countries.filter(({ polygons }) => inside(polygons, indianOcean))).toEqual([]);
    // The lake is shared by the land polygons of Kenya, Uganda and Tanzania: it has no lake of its own.
    const lakeVictoria: LatLngPair = [-1, 33];
    expect(countries.filter(({ polygons }) => inside(polygons, lakeVictoria)).map(({ code }) => code)).toEqual(['TZ']);
  });
});
