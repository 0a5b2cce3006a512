import type { Incident } from '../../core/api/records';
import { buildIncidentMarkers, buildPopupContent } from './incidentMarkers';

const incident = (changes: Partial<Record<keyof Incident, unknown>>): Incident =>
  ({
    id: 'inc-1',
    ref: 'VLM-24-0001',
    title: 'Kiosk fire',
    categorySlug: 'fire',
    severity: 'high',
    status: 'received',
    lat: -1.3064,
    lng: 36.82748,
    createdAt: '2024-05-01T08:30:00Z',
    ...changes,
  }) as Incident;

describe('incident markers', () => {
  it.each([
    ['numbers', { lat: -1.3064, lng: 36.82748 }, { lat: -1.3064, lng: 36.82748 }],
    ['numeric text', { lat: '-1.2864', lng: '36.8172' }, { lat: -1.2864, lng: 36.8172 }],
    ['numeric text with blanks and an exponent', { lat: ' 1e-1 ', lng: '+36.' }, { lat: 0.1, lng: 36 }],
    ['zero is a place like any other', { lat: 0, lng: '0' }, { lat: 0, lng: 0 }],
    ['absent latitude', { lat: undefined }, null],
    ['null longitude', { lng: null }, null],
    ['blank text', { lat: '', lng: '36.8' }, null],
    ['only spaces', { lat: '  ', lng: '36.8' }, null],
    ['non-numeric text', { lat: 'north', lng: '36.8' }, null],
    ['a number followed by text', { lat: '-1.28 S', lng: '36.8' }, null],
    ['hexadecimal text', { lat: '0x1', lng: '36.8' }, null],
    ['infinite text', { lat: 'Infinity', lng: '36.8' }, null],
    ['NaN as a number', { lat: Number.NaN, lng: 36.8 }, null],
    ['a boolean', { lat: true, lng: 36.8 }, null],
  ])('%s', (_case, coordinates, expected) => {
    const markers = buildIncidentMarkers([incident(coordinates)]);
    if (expected === null) expect(markers).toEqual([]);
    else expect(markers).toEqual([expect.objectContaining(expected)]);
  });

  it.each([
    ['low', '#3B82F6'],
    ['moderate', '#F59E0B'],
    ['high', '#EF4444'],
    ['critical', '#DC2626'],
    ['extreme', '#64748B'],
    ['Critical', '#64748B'],
    [undefined, '#64748B'],
  ])('severity %s is drawn in %s', (severity, color) => {
    expect(buildIncidentMarkers([incident({ severity })])[0].color).toBe(color);
  });

  it.each([
    ['a title', { title: 'Kiosk fire' }, 'Kiosk fire'],
    ['an empty title', { title: '' }, 'fire'],
    ['no title', { title: undefined }, 'fire'],
    ['a null title', { title: null }, 'fire'],
  ])('the popup line of an incident with %s', (_case, changes, label) => {
    expect(buildIncidentMarkers([incident(changes)])[0].label).toBe(label);
  });

  it('keeps list order and leaves out only the incidents without coordinates', () => {
    const markers = buildIncidentMarkers([
      incident({ ref: 'A' }),
      incident({ ref: 'B', lat: 'unknown' }),
      incident({ ref: 'C', lat: '1.5', lng: '37' }),
    ]);
    expect(markers.map((marker) => marker.ref)).toEqual(['A', 'C']);
  });
});

describe('incident popup', () => {
  it('shows the reference in bold and the title as typed, markup included', () => {
    const title = '<img src=x onerror="window.hacked=1"> <b>Fire</b> & smoke';
    const popup = buildPopupContent({ ref: '<i>VLM-24-0001</i>', label: title });
    expect(popup.querySelector('strong')?.textContent).toBe('<i>VLM-24-0001</i>');
    expect(popup.querySelector('img, b, i')).toBeNull();
    expect(popup.textContent).toBe(`<i>VLM-24-0001</i>${title}`);
    expect(popup.childNodes[2].nodeType).toBe(Node.TEXT_NODE);
    expect(popup.childNodes[1].nodeName).toBe('BR');
  });
});
