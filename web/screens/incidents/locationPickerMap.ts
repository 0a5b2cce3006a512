import { CircleMarker, type LeafletMouseEvent } from 'leaflet';
import { createStreetMap } from '../map/streetMap';

/** The report form's small map: a click picks a position, and a pin shows the chosen one. */
export interface PickerMap {
  /** Shows the pin there, or takes it away (null). Never moves the view. */
  placePin(position: [number, number] | null): void;
  destroy(): void;
}

export function createPickerMap(container: HTMLElement, onPick: (lat: number, lng: number) => void): PickerMap {
  const map = createStreetMap(container);
  let pin: CircleMarker | null = null;
  map.on('click', (event) => {
    // A click on a repeated copy of the world still gives a longitude between -180 and 180.
    const { lat, lng } = (event as LeafletMouseEvent).latlng.wrap();
    onPick(lat, lng);
  });
  return {
    placePin(position) {
      if (!position) {
        pin?.remove();
        pin = null;
      } else if (pin) {
        pin.setLatLng(position);
      } else {
        pin = new CircleMarker(position, { radius: 8, weight: 3, fillOpacity: 0.7, className: 'location-pin', interactive: false }).addTo(map);
      }
    },
    destroy() {
      map.remove();
    },
  };
}
