import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import type { Incident } from '../../core/api/records';
import { renderScreen } from '../../test/render';
import { waitingText } from '../shared/waiting';
import { DispatchBoard } from './DispatchBoard';
import { dispatchOrder } from './dispatchOrder';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { commandIncidents: vi.fn(), eligibleOrganizations: vi.fn(), assignIncident: vi.fn() },
}));

const commandIncidents = wireMock(Api.commandIncidents);
const eligibleOrganizations = wireMock(Api.eligibleOrganizations);

const incident = (ref: string, severity: string, createdAt: string): Incident => ({
  id: `id-${ref}`,
  ref,
  title: `Incident ${ref}`,
  categorySlug: 'fire',
  severity: severity as Incident['severity'],
  status: 'verified',
  lat: 0,
  lng: 0,
  createdAt,
  updates: [],
});

describe('the dispatch queue', () => {
  it('puts the most urgent first, unknown severities last, and within one severity the longest waiting first', () => {
    const queue = dispatchOrder([
      incident('low-old', 'low', '2024-05-01T08:00:00Z'),
      incident('odd', 'catastrophic', '2024-05-01T07:00:00Z'),
      incident('critical-new', 'critical', '2024-05-01T10:00:00Z'),
      incident('high', 'high', '2024-05-01T09:00:00Z'),
      incident('critical-old', 'critical', '2024-05-01T09:30:00Z'),
      incident('extreme', 'extreme', '2024-05-01T11:00:00Z'),
      incident('moderate', 'moderate', '2024-05-01T06:00:00Z'),
      incident('critical-unreadable', 'critical', 'yesterday'),
    ]);
    expect(queue.map((entry) => entry.ref)).toEqual([
      'extreme', 'critical-old', 'critical-new', 'critical-unreadable', 'high', 'moderate', 'low-old', 'odd',
    ]);
  });

  it.each([
    ['2024-05-01T10:00:30Z', 'waiting 0 min'],
    ['2024-05-01T10:12:59Z', 'waiting 12 min'],
    ['2024-05-01T13:05:00Z', 'waiting 3 h 5 min'],
    ['2024-05-03T14:00:00Z', 'waiting 2 d 4 h'],
  ])('at %s an incident reported at 10:00 reads "%s"', (now, text) => {
    expect(waitingText('2024-05-01T10:00:00Z', Date.parse(now))).toBe(text);
  });

  it('says nothing of the wait for a time it cannot read', () => {
    expect(waitingText('soon', Date.now())).toBe('');
  });
});

describe('the dispatch board from the keyboard', () => {
  const A = incident('VLM-A', 'extreme', '2024-05-01T10:00:00Z');
  const B = incident('VLM-B', 'critical', '2024-05-01T09:00:00Z');
  const C = incident('VLM-C', 'high', '2024-05-01T08:00:00Z');
  const selected = () => document.querySelector('[aria-current="true"] .incident-ref')?.textContent;
  const press = (key: string) => fireEvent.keyDown(document.body, { key });

  beforeEach(() => {
    commandIncidents.mockReset().mockResolvedValue({ items: [C, B, A] });
    eligibleOrganizations.mockReset().mockResolvedValue([]);
  });

  async function renderQueue() {
    const view = renderScreen(<DispatchBoard />);
    await screen.findByText('VLM-A');
    return view;
  }

  it('shows the queue in order with the waiting time, the first selected', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2024-05-01T10:12:00Z'));
    try {
      await renderQueue();
      expect([...document.querySelectorAll('.dispatch-card .incident-ref')].map((ref) => ref.textContent)).toEqual(['VLM-A', 'VLM-B', 'VLM-C']);
      expect([...document.querySelectorAll('.dispatch-waiting')].map((wait) => wait.textContent)).toEqual([
        'waiting 12 min', 'waiting 1 h 12 min', 'waiting 2 h 12 min',
      ]);
      expect(selected()).toBe('VLM-A');
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    [['j'], 'VLM-B'],
    [['ArrowDown', 'ArrowDown'], 'VLM-C'],
    [['j', 'j', 'j', 'j'], 'VLM-C'],
    [['j', 'k'], 'VLM-A'],
    [['ArrowUp'], 'VLM-A'],
    [['j', 'j', 'ArrowUp'], 'VLM-B'],
  ])('%j selects %s', async (keys, expected) => {
    await renderQueue();
    for (const key of keys) press(key);
    await waitFor(() => expect(selected()).toBe(expected));
  });

  it('keys reach only the top layer: behind an open dialog j, k and Escape do nothing to the queue', async () => {
    await renderQueue();
    press('Enter');
    await screen.findByRole('combobox', { name: 'Organisation' });
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    const close = document.createElement('button');
    dialog.append(close);
    document.body.append(dialog);
    try {
      for (const key of ['j', 'ArrowDown', 'Escape']) fireEvent.keyDown(close, { key });
      expect(selected()).toBe('VLM-A');
      expect(screen.queryByRole('combobox', { name: 'Organisation' })).not.toBeNull();
    } finally {
      dialog.remove();
    }
    press('j');
    expect(selected()).toBe('VLM-B');
  });

  it('no key acts while an input method composes, and one rule says when the user types', async () => {
    await renderQueue();
    fireEvent.keyDown(document.body, { key: 'j', isComposing: true });
    fireEvent.keyDown(document.body, { key: 'Enter', isComposing: true });
    expect(selected()).toBe('VLM-A');
    expect(screen.queryByRole('combobox')).toBeNull();
    // A search field is typing; a checkbox is not (the frame's shortcuts draw the same line).
    const field = document.createElement('input');
    field.type = 'search';
    const box = document.createElement('input');
    box.type = 'checkbox';
    document.body.append(field, box);
    try {
      fireEvent.keyDown(field, { key: 'j' });
      expect(selected()).toBe('VLM-A');
      fireEvent.keyDown(box, { key: 'j' });
      expect(selected()).toBe('VLM-B');
    } finally {
      field.remove();
      box.remove();
    }
  });

  it('Enter opens the selected incident\'s panel, its choice list takes the focus, and Escape closes it', async () => {
    await renderQueue();
    press('j');
    press('Enter');
    await waitFor(() => expect(eligibleOrganizations).toHaveBeenCalledWith('id-VLM-B'));
    const list = screen.getByRole('combobox', { name: 'Organisation' });
    expect(document.activeElement).toBe(list);
    expect(list.closest('[aria-current="true"]')).not.toBeNull();
    // Typing in the choice list keeps its keys; Escape closes from there too.
    fireEvent.keyDown(list, { key: 'j' });
    expect(selected()).toBe('VLM-B');
    fireEvent.keyDown(list, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('combobox')).toBeNull());
    expect(selected()).toBe('VLM-B');
  });

  it('keeps the selected incident selected across a live reload, and the one in its place when it leaves', async () => {
    const view = await renderQueue();
    press('j');
    await waitFor(() => expect(selected()).toBe('VLM-B'));
    const D = incident('VLM-D', 'extreme', '2024-05-01T07:00:00Z');
    commandIncidents.mockResolvedValueOnce({ items: [A, B, C, D] });
    view.setEventCount(1);
    await screen.findByText('VLM-D');
    expect(selected()).toBe('VLM-B');
    // B is dispatched elsewhere: the incident now in its place is selected, not the top one.
    commandIncidents.mockResolvedValueOnce({ items: [A, C, D] });
    view.setEventCount(2);
    await waitFor(() => expect(screen.queryByText('VLM-B')).toBeNull());
    expect(selected()).toBe('VLM-C');
  });
});
