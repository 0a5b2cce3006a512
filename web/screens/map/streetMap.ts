import 'leaflet/dist/leaflet.css';
import './streetMap.css';
import { Control, Map as LeafletMap, Popup, TileLayer, type LatLngExpression, type MapOptions } from 'leaflet';
import { addBaseMap } from './baseMap';
import { t } from '../../i18n/language';

// What every map of the app shares: the first view, our own base layer, the street tiles with their
// attribution, and the zoom limit.
export const INITIAL_CENTER: [number, number] = [-0.2864, 36.8172];
export const INITIAL_ZOOM = 6;
export const MAX_ZOOM = 19;

// The tile hosts must stay the ones the host's content security policy admits for images.
// Leaflet picks {s} per tile as |x + y| mod 3 over "abc".
export const TILE_URL = 'https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png';
export const TILE_SUBDOMAINS = 'abc';
export const TILE_ATTRIBUTION = '&copy; OpenStreetMap contributors';

// A person who asked the desktop for less motion gets jumps instead of animated zooms and glides.
function motionOptions(): MapOptions {
  const still = typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  return still ? { zoomAnimation: false, fadeAnimation: false, markerZoomAnimation: false, inertia: false } : {};
}

/** A street map over the base layer in the container at the first view, with the zoom and attribution controls. */
export function createStreetMap(container: HTMLElement, options: MapOptions = {}): LeafletMap {
  const map = new LeafletMap(container, { ...motionOptions(), ...options, center: INITIAL_CENTER, zoom: INITIAL_ZOOM, zoomControl: false });
  // Leaflet words its zoom buttons in English. The language is chosen on other screens, so a map
  // is always made in the current one.
  new Control.Zoom({ zoomInTitle: t('map.zoomIn'), zoomOutTitle: t('map.zoomOut') }).addTo(map);
  addBaseMap(map);
  new TileLayer(TILE_URL, { subdomains: TILE_SUBDOMAINS, maxZoom: MAX_ZOOM, attribution: TILE_ATTRIBUTION }).addTo(map);
  // The zoom limit is the map's own, so that it holds even before the tile layer has answered.
  map.setMaxZoom(MAX_ZOOM);
  return map;
}

/** Opens a popup on the map; its close button is named in the current language, not Leaflet's English. */
export function openPopup(map: LeafletMap, at: LatLngExpression, content: HTMLElement | string): Popup {
  const popup = new Popup().setLatLng(at).setContent(content).openOn(map);
  popup.getElement()?.querySelector('.leaflet-popup-close-button')?.setAttribute('aria-label', t('map.closePopup'));
  return popup;
}
