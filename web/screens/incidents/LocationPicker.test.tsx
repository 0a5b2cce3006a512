import { act, fireEvent, screen, waitFor } from '@testing-library/preact';
import { renderScreen } from '../../test/render';
import { useState } from 'preact/hooks';
import { createPickerMap, type PickerMap } from './locationPickerMap';
import { LocationPicker } from './LocationPicker';
import { UseMyLocation } from './UseMyLocation';

// Leaflet needs a laid-out page; the map runs for real in the browser journeys.
vi.mock('./locationPickerMap', () => ({ createPickerMap: vi.fn() }));
const createMap = vi.mocked(createPickerMap);

let widget: { placePin: ReturnType<typeof vi.fn<PickerMap['placePin']>>; destroy: ReturnType<typeof vi.fn<PickerMap['destroy']>> };
let clickMap: (lat: number, lng: number) => void;

beforeEach(() => {
  widget = { placePin: vi.fn(), destroy: vi.fn() };
  createMap.mockReset();
  createMap.mockImplementation((_container, onPick) => {
    clickMap = onPick;
    return widget;
  });
});

function Form({ initial = ['', ''] }: { initial?: [string, string] }) {
  const [[latitude, longitude], setPosition] = useState(initial);
  return (
    <>
      <input aria-label="Latitude" value={latitude} onInput={(event) => setPosition([event.currentTarget.value, longitude])} />
      <input aria-label="Longitude" value={longitude} onInput={(event) => setPosition([latitude, event.currentTarget.value])} />
      <LocationPicker latitude={latitude} longitude={longitude} onPick={(lat, lng) => setPosition([lat, lng])} />
      <UseMyLocation latitude={latitude} longitude={longitude} onPosition={(lat, lng) => setPosition([lat, lng])} />
    </>
  );
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;

describe('LocationPicker', () => {
  it('creates its map only once shown, with the typed position pinned, and destroys it on leaving', async () => {
    expect(createMap).not.toHaveBeenCalled();
    const { unmount } = renderScreen(<Form initial={['-1.2864', '36.8172']} />);
    await waitFor(() => expect(createMap).toHaveBeenCalledTimes(1));
    expect(widget.placePin).toHaveBeenLastCalledWith([-1.2864, 36.8172]);
    unmount();
    expect(widget.destroy).toHaveBeenCalledTimes(1);
  });

  it('a click fills both fields with five decimals, moves the pin there and says the position', async () => {
    renderScreen(<Form />);
    await waitFor(() => expect(createMap).toHaveBeenCalled());
    // A named region, whose choice is said in a polite live line (empty until then).
    const map = screen.getByRole('region', { name: 'Map: click to set the position' });
    expect(map).toBe(createMap.mock.calls[0][0]);
    const said = () => document.querySelector('[aria-live="polite"]')!.textContent;
    expect(said()).toBe('');
    act(() => clickMap(-1.292066123, 36.82194619));
    expect(field('Latitude').value).toBe('-1.29207');
    expect(field('Longitude').value).toBe('36.82195');
    expect(widget.placePin).toHaveBeenLastCalledWith([-1.29207, 36.82195]);
    expect(said()).toBe('Position set: -1.29207, 36.82195');
  });

  it.each<[string, string, string, [number, number] | null]>([
    ['valid coordinates move the pin', '0.5', '37.25', [0.5, 37.25]],
    ['a decimal comma takes it away', '-1,2864', '36.8172', null],
    ['a blank field takes it away', '', '36.8172', null],
    ['a latitude beyond the pole takes it away', '95', '36.8172', null],
  ])('%s', async (_name, lat, lng, pin) => {
    renderScreen(<Form initial={['-1', '36']} />);
    await waitFor(() => expect(createMap).toHaveBeenCalled());
    fireEvent.input(field('Latitude'), { target: { value: lat } });
    fireEvent.input(field('Longitude'), { target: { value: lng } });
    expect(widget.placePin).toHaveBeenLastCalledWith(pin);
  });
});

describe('UseMyLocation', () => {
  const geolocation = Object.getOwnPropertyDescriptor(navigator, 'geolocation');
  afterEach(() => {
    if (geolocation) Object.defineProperty(navigator, 'geolocation', geolocation);
    else delete (navigator as { geolocation?: Geolocation }).geolocation;
  });
  // The engine's interface is replaced: jsdom has none, and no desktop location service runs here.
  const engineAnswers = (answer: ((success: PositionCallback, failure: PositionErrorCallback) => void) | undefined) =>
    Object.defineProperty(navigator, 'geolocation', {
      configurable: true,
      value: answer && { getCurrentPosition: (success: PositionCallback, failure: PositionErrorCallback) => answer(success, failure) },
    });

  it('fills both fields with the position the engine gives', async () => {
    engineAnswers((success) => success({ coords: { latitude: -0.0917, longitude: 34.768 } } as GeolocationPosition));
    renderScreen(<Form initial={['1', '2']} />);
    fireEvent.click(screen.getByRole('button', { name: 'Use my location' }));
    await waitFor(() => expect(field('Latitude').value).toBe('-0.09170'));
    expect(field('Longitude').value).toBe('34.76800');
    expect(screen.queryByText('Your location is not available on this computer.')).toBeNull();
  });

  it.each<[string, Parameters<typeof engineAnswers>[0]]>([
    ['no Geolocation interface', undefined],
    ['the engine refuses or has no location service', (_success, failure) => failure({ code: 2, message: 'unavailable' } as GeolocationPositionError)],
  ])('%s: the line says so and the fields stay', async (_name, answer) => {
    engineAnswers(answer);
    renderScreen(<Form initial={['1', '2']} />);
    fireEvent.click(screen.getByRole('button', { name: 'Use my location' }));
    await screen.findByText('Your location is not available on this computer.');
    expect([field('Latitude').value, field('Longitude').value]).toEqual(['1', '2']);
  });

  it.each<[string, () => void, [string, string]]>([
    ['typed', () => fireEvent.input(field('Latitude'), { target: { value: '0.5' } }), ['0.5', '2']],
    ['picked on the map', () => clickMap(-1.5, 36.5), ['-1.50000', '36.50000']],
  ])('a position %s while the engine is asked stays; its late answer is dropped', async (_name, choose, kept) => {
    let answer!: PositionCallback;
    engineAnswers((success) => (answer = success));
    renderScreen(<Form initial={['1', '2']} />);
    await waitFor(() => expect(createMap).toHaveBeenCalled());
    fireEvent.click(screen.getByRole('button', { name: 'Use my location' }));
    await screen.findByRole('button', { name: 'Locating…' });
    act(choose);
    await screen.findByRole('button', { name: 'Use my location' });
    await act(async () => answer({ coords: { latitude: -0.0917, longitude: 34.768 } } as GeolocationPosition));
    expect([field('Latitude').value, field('Longitude').value]).toEqual(kept);
  });
});
