export const BASE_MAP_COUNTRIES: { id: string; code: string }[];
export const BASE_MAP_UNITS_PER_DEGREE: number;
export function readCountriesTopology(): unknown;
export function reduceBaseMap(topology: unknown): { arcs: number[][]; countries: { code: string; polygons: number[][][] }[] };
export function baseMapModuleSource(topology?: unknown): string;
