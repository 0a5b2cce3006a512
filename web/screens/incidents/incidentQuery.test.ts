import type { Incident } from '../../core/api/records';
import { filterIncidents, readQuery, writeQuery, type IncidentQuery } from './incidentQuery';

const incident = (id: string, changes: Partial<Incident>): Incident => ({
  id,
  ref: `VLM-24-${id}`,
  title: null,
  description: null,
  categorySlug: 'medical',
  severity: 'low',
  status: 'received',
  lat: 0,
  lng: 0,
  createdAt: '2024-05-01T10:00:00Z',
  updates: [],
  ...changes,
});

const LIST = [
  incident('0001', { title: 'Warehouse FIRE', severity: 'critical', status: 'verified' }),
  incident('0002', { description: 'Smoke seen from the fire station', severity: 'high', status: 'verified' }),
  incident('0003', { categorySlug: 'fire', severity: 'critical', status: 'resolved' }),
  incident('0004', { title: 'Flooded road', severity: 'extreme' as Incident['severity'], status: 'received' }),
];

const query = (changes: Partial<IncidentQuery>): IncidentQuery => ({ text: '', severities: [], statuses: [], ...changes });
const ids = (list: Incident[]) => list.map((entry) => entry.id);

describe('finding incidents', () => {
  it.each<[string, Partial<IncidentQuery>, string[]]>([
    ['nothing asked', {}, ['0001', '0002', '0003', '0004']],
    ['a text in any letter case, across title, description and category', { text: 'Fire' }, ['0001', '0002', '0003']],
    ['a reference', { text: 'vlm-24-0004' }, ['0004']],
    ['blanks around the text', { text: '  flooded ' }, ['0004']],
    ['a severity', { severities: ['critical'] }, ['0001', '0003']],
    ['two severities', { severities: ['critical', 'extreme'] }, ['0001', '0003', '0004']],
    ['a status', { statuses: ['verified'] }, ['0001', '0002']],
    ['text, severity and status together', { text: 'fire', severities: ['critical'], statuses: ['verified'] }, ['0001']],
    ['a text nothing holds', { text: 'earthquake' }, []],
  ])('%s', (_name, asked, expected) => {
    expect(ids(filterIncidents(LIST, query(asked)))).toEqual(expected);
  });

  it.each<[string, Partial<IncidentQuery>, string]>([
    ['nothing', {}, ''],
    ['a text with blanks and an ampersand', { text: 'fire & smoke' }, 'q=fire+%26+smoke'],
    ['chips', { severities: ['critical', 'extreme'], statuses: ['verified'] }, 'severity=critical%2Cextreme&status=verified'],
  ])('a query of %s goes into the location and comes back unchanged', (_name, asked, search) => {
    const written = writeQuery(query(asked));
    expect(written.toString()).toBe(search);
    expect(readQuery(new URLSearchParams(written.toString()))).toEqual(query(asked));
  });
});
