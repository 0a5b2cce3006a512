import { CircleMarker, FeatureGroup, type Layer, type LeafletMouseEvent } from 'leaflet';
import { buildPopupContent, type IncidentMarker } from './incidentMarkers';
import { SpriteCanvas } from './spriteCanvas';
import { createStreetMap, openPopup } from './streetMap';

export const CIRCLE_STYLE = { radius: 8, weight: 3, opacity: 1, fillOpacity: 0.7 } as const;

/** The map of the incident screen: one per showing, redrawn in place, destroyed on leaving. */
export interface IncidentMap {
  drawIncidents(markers: readonly IncidentMarker[]): void;
  destroy(): void;
}

export function createIncidentMap(container: HTMLElement): IncidentMap {
  // Every circle goes on one canvas: ten thousand of them redraw and pan far faster than as SVG nodes.
  const map = createStreetMap(container, { renderer: new SpriteCanvas() });

  const circles = new FeatureGroup().addTo(map);
  const incidentOf = new WeakMap<Layer, IncidentMarker>();
  // One listener for all circles instead of a popup bound to each: the popup's content is built
  // only when a circle is clicked, and it opens where the click landed, as a bound popup would.
  circles.on('click', (event) => {
    const { latlng, propagatedFrom } = event as LeafletMouseEvent & { propagatedFrom: Layer };
    const incident = incidentOf.get(propagatedFrom);
    if (!incident) return;
    openPopup(map, latlng, buildPopupContent(incident));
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
