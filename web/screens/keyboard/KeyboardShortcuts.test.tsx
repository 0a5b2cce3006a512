import { fireEvent, screen } from '@testing-library/preact';
import { renderScreen } from '../../test/render';
import { KeyboardShortcuts } from './KeyboardShortcuts';

const ENTRIES = ['/', '/report', '/incidents', '/dispatch', '/alerts', '/disasters', '/map', '/responder', '/notifications', '/settings'].map(
  (path) => ({ path, label: `Label ${path}` }),
);

function mount() {
  const onReload = vi.fn();
  const view = renderScreen(
    <>
      <button type="button">Somewhere</button>
      <input aria-label="Typed field" />
      <KeyboardShortcuts entries={ENTRIES} reportPath="/report" onReload={onReload} />
    </>,
    { path: '/alerts' },
  );
  return { ...view, onReload };
}

// Presses keys on an element, as the engine would: returns whether the engine's own action was kept.
const pressOn = (target: Element | Document, key: string, init: KeyboardEventInit = {}) =>
  fireEvent.keyDown(target, { key, bubbles: true, cancelable: true, ...init });

describe('keyboard shortcuts', () => {
  it.each([
    ['Ctrl+1', '1', 'Digit1', '/'],
    ['Ctrl+3', '3', 'Digit3', '/incidents'],
    ['Ctrl+9', '9', 'Digit9', '/notifications'],
    ['Ctrl+0', '0', 'Digit0', '/settings'],
    ['Ctrl+N', 'n', 'KeyN', '/report'],
  ])('%s opens %s, pushing a history entry', (_name, key, code, path) => {
    const view = mount();
    screen.getByRole('button', { name: 'Somewhere' }).focus();
    const kept = pressOn(document.activeElement!, key, { code, ctrlKey: true });
    expect(kept).toBe(false);
    expect(view.location().pathname).toBe(path);
    expect(view.navigationType()).toBe('PUSH');
  });

  it('F5 and Ctrl+R reload the screen and never the document', () => {
    const { onReload } = mount();
    expect(pressOn(document.body, 'F5')).toBe(false);
    expect(pressOn(document.body, 'r', { code: 'KeyR', ctrlKey: true })).toBe(false);
    expect(onReload).toHaveBeenCalledTimes(2);
  });

  it('none fires while the person types in a field, and the document still does not reload', () => {
    const view = mount();
    const field = screen.getByRole('textbox', { name: 'Typed field' });
    field.focus();
    expect(pressOn(field, '3', { code: 'Digit3', ctrlKey: true })).toBe(true);
    expect(pressOn(field, 'n', { code: 'KeyN', ctrlKey: true })).toBe(true);
    expect(pressOn(field, 'F1')).toBe(true);
    expect(pressOn(field, 'F5')).toBe(false);
    expect(view.location().pathname).toBe('/alerts');
    expect(view.onReload).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('leaves keys alone that another handler already took', () => {
    const view = mount();
    const button = screen.getByRole('button', { name: 'Somewhere' });
    button.addEventListener('keydown', (event) => event.preventDefault());
    pressOn(button, '3', { code: 'Digit3', ctrlKey: true });
    expect(view.location().pathname).toBe('/alerts');
  });
});

describe('the shortcuts overlay', () => {
  it('opens on F1 with focus inside, keeps Tab inside, and gives focus back on Escape', () => {
    mount();
    const opener = screen.getByRole('button', { name: 'Somewhere' });
    opener.focus();
    pressOn(opener, 'F1');
    const dialog = screen.getByRole('dialog', { name: 'Keyboard shortcuts' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.textContent).toContain('Ctrl+0');
    expect(dialog.textContent).toContain('Label /settings');
    const close = screen.getByRole('button', { name: 'Close' });
    // The only control: focus starts there, and Tab either way stays there.
    expect(document.activeElement).toBe(close);
    expect(pressOn(close, 'Tab')).toBe(false);
    expect(pressOn(close, 'Tab', { shiftKey: true })).toBe(false);
    expect(document.activeElement).toBe(close);

    pressOn(close, 'Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('Ctrl+? opens and closes it; Close and a shortcut taken close it too', () => {
    const view = mount();
    const opener = screen.getByRole('button', { name: 'Somewhere' });
    opener.focus();
    pressOn(opener, '?', { code: 'Slash', ctrlKey: true, shiftKey: true });
    expect(screen.getByRole('dialog')).toBeTruthy();
    pressOn(document.activeElement!, '?', { code: 'Slash', ctrlKey: true, shiftKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);

    pressOn(opener, 'F1');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);

    pressOn(opener, 'F1');
    pressOn(document.activeElement!, '2', { code: 'Digit2', ctrlKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(view.location().pathname).toBe('/report');
  });
});
