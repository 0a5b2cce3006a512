import 'leaflet/dist/leaflet.css';
import { CircleMarker, FeatureGroup, Map as LeafletMap, Popup, TileLayer, type Layer, type LeafletMouseEvent } from 'leaflet';
import { buildPopupContent, type IncidentMarker } from './incidentMarkers';
import { SpriteCanvas } from './spriteCanvas';

export const INITIAL_CENTER: [number, number] = [-0.2864, 36.8172];
export const INITIAL_ZOOM = 6;
export const MAX_ZOOM = 19;

// The tile hosts must stay the ones the host's content security policy admits for images.
// Leaflet picks {s} per tile as |x + y| mod 3 over "abc".
export const TILE_URL = 'https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png';
export const TILE_SUBDOMAINS = 'abc';
export const TILE_ATTRIBUTION = '&copy; OpenStreetMap contributors';

export const CIRCLE_STYLE = { radius: 8, weight: 3, opacity: 1, fillOpacity: 0.7 } as const;

/** The map of the incident screen: one per showing, redrawn in place, destroyed on leaving. */
export interface IncidentMap {
  drawIncidents(markers: readonly IncidentMarker[]): void;
  destroy(): void;
}

// A person who asked the desktop for less motion gets jumps instead of animated zooms and glides.
function motionOptions() {
  const still = typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  return still ? { zoomAnimation: false, fadeAnimation: false, markerZoomAnimation: false, inertia: false } : {};
}

export function createIncidentMap(container: HTMLElement): IncidentMap {
  // Every circle goes on one canvas: ten thousand of them redraw and pan far faster than as SVG nodes.
  const map = new LeafletMap(container, {
    center: INITIAL_CENTER,
    zoom: INITIAL_ZOOM,
    renderer: new SpriteCanvas(),
    ...motionOptions(),
  });
  new TileLayer(TILE_URL, { subdomains: TILE_SUBDOMAINS, maxZoom: MAX_ZOOM, attribution: TILE_ATTRIBUTION }).addTo(map);
  // The zoom limit is the map's own, so that it holds even before the tile layer has answered.
  map.setMaxZoom(MAX_ZOOM);

  const circles = new FeatureGroup().addTo(map);
  const incidentOf = new WeakMap<Layer, IncidentMarker>();
  // One listener for all circles instead of a popup bound to each: the popup's content is built
  // only when a circle is clicked, and it opens where the click landed, as a bound popup would.
  circles.on('click', (event) => {
    const { latlng, propagatedFrom } = event as LeafletMouseEvent & { propagatedFrom: Layer };
    const incident = incidentOf.get(propagatedFrom);
    if (!incident) return;
    new Popup().setLatLng(latlng).setContent(buildPopupContent(incident)).openOn(map);
  });

  return {
    drawIncidents(markers) {
      // Only the circles go, with a popup of theirs; the tile layer and the controls stay, and
      // nothing here moves the view.
      map.closePopup();
      circles.clearLayers();
      for (const marker of markers) {
        const circle = new CircleMarker([marker.lat, marker.lng], { ...CIRCLE_STYLE, color: marker.color, fillColor: marker.color });
        incidentOf.set(circle, marker);
        circles.addLayer(circle);
      }
    },
    destroy() {
      map.remove();
    },
  };
}
