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
  it.each<[string, Pick<Incident, 'lat' | 'lng'>, boolean]>([
    ['a position', { lat: -1.3064, lng: 36.82748 }, true],
    ['zero, a place like any other', { lat: 0, lng: 0 }, true],
    ['no latitude', { lat: null, lng: 36.8 }, false],
    ['no longitude', { lat: -1.2, lng: null }, false],
  ])('an incident with %s', (_case, position, drawn) => {
    const markers = buildIncidentMarkers([incident(position)]);
    expect(markers).toEqual(drawn ? [expect.objectContaining(position)] : []);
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

  it('keeps list order and leaves out only the incidents without a position', () => {
    const markers = buildIncidentMarkers([
      incident({ ref: 'A' }),
      incident({ ref: 'B', lat: null }),
      incident({ ref: 'C', lat: 1.5, lng: 37 }),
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
