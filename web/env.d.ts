declare const __VELMORA_API_ORIGIN__: string;
declare const __VELMORA_LIVE_ORIGIN__: string;

declare module 'virtual:base-map' {
  /** Each arc: the first point's longitude and latitude in hundredths of a degree, then the differences to each next point. */
  export const BASE_MAP_ARCS: number[][];
  /** Each country's polygons as rings of arc references; `~i` is arc `i` walked backwards. */
  export const BASE_MAP_COUNTRIES: { code: string; polygons: number[][][] }[];
}
