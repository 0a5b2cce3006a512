import { DivIcon, Marker, Polygon, SVG, type Map as LeafletMap } from 'leaflet';
import { BASE_MAP_TOWNS, baseMapCountries } from './baseMapShapes';
import './baseMap.css';

const PANE = 'baseMapPane';

/**
 * Draws the borders, the coast and the main towns beneath the tiles, so that a map whose tiles
 * cannot be fetched still shows where things are. Loaded tiles cover it.
 */
export function addBaseMap(map: LeafletMap): void {
  const pane = map.createPane(PANE);
  // Under the tile pane (200), over the map's own background.
  pane.style.zIndex = '150';
  pane.setAttribute('aria-hidden', 'true');
  // Drawn as SVG so that the stylesheet colours it in either theme.
  const renderer = new SVG({ pane: PANE });
  for (const { code, polygons } of baseMapCountries()) {
    const home = code === 'KE';
    new Polygon(polygons, { renderer, pane: PANE, interactive: false, className: home ? 'base-map-land base-map-home' : 'base-map-land' }).addTo(map);
  }
  // A town's name is drawn by the stylesheet with an empty alternative text: the engine folds the
  // text of a hidden pane into the map's own text, which a screen reader would read as a run of names.
  for (const town of BASE_MAP_TOWNS) {
    const name = document.createElement('span');
    name.dataset.name = town.name;
    const icon = new DivIcon({ className: 'base-map-town', html: name, iconSize: undefined });
    new Marker([town.lat, town.lng], { icon, pane: PANE, interactive: false, keyboard: false }).addTo(map);
  }
}
