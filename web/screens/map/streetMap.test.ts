import { chooseLanguage } from '../../i18n/language';
import { createStreetMap, openPopup } from './streetMap';

afterEach(() => {
  chooseLanguage('system');
  document.body.replaceChildren();
});

function newMap() {
  const container = document.createElement('div');
  document.body.append(container);
  return { map: createStreetMap(container), container };
}

// What a person (and a screen reader) is told each control does.
const named = (container: HTMLElement, selector: string) => {
  const control = container.querySelector(selector);
  return [control?.getAttribute('title') ?? null, control?.getAttribute('aria-label') ?? null];
};

describe("the map's own controls", () => {
  it.each([
    ['en', 'Zoom in', 'Zoom out'],
    ['sw', 'Kuza ramani', 'Punguza ramani'],
  ])('name the zoom buttons in %s', (language, zoomIn, zoomOut) => {
    chooseLanguage(language as 'en' | 'sw');
    const { map, container } = newMap();
    expect(named(container, '.leaflet-control-zoom-in')).toEqual([zoomIn, zoomIn]);
    expect(named(container, '.leaflet-control-zoom-out')).toEqual([zoomOut, zoomOut]);
    expect(container.querySelectorAll('.leaflet-control-zoom')).toHaveLength(1);
    map.remove();
  });

  it.each([
    ['en', 'Close popup'],
    ['sw', 'Funga kidirisha'],
  ])("name a popup's close button in %s", (language, close) => {
    chooseLanguage(language as 'en' | 'sw');
    const { map, container } = newMap();
    openPopup(map, [-1.28, 36.82], 'VLM-24-0001');
    expect(named(container, '.leaflet-popup-close-button')[1]).toBe(close);
    map.remove();
  });
});
