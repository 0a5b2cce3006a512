import { commandForKey, isTypingTarget, type KeyPress } from './shortcutKeys';

const press = (key: string, modifiers: Partial<KeyPress> = {}, code = ''): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  shiftKey: false,
  ...modifiers,
});
const ctrl = { ctrlKey: true };

describe('the command a key press stands for', () => {
  it.each<[string, KeyPress, ReturnType<typeof commandForKey>]>([
    ['Ctrl+1', press('1', ctrl, 'Digit1'), { kind: 'entry', index: 0 }],
    ['Ctrl+9', press('9', ctrl, 'Digit9'), { kind: 'entry', index: 8 }],
    ['Ctrl+0 is the tenth entry', press('0', ctrl, 'Digit0'), { kind: 'entry', index: 9 }],
    ['Ctrl and the key row where digits need Shift', press('&', ctrl, 'Digit1'), { kind: 'entry', index: 0 }],
    ['Ctrl and a keypad digit', press('4', ctrl, 'Numpad4'), { kind: 'entry', index: 3 }],
    ['Ctrl+N', press('n', ctrl, 'KeyN'), { kind: 'new-report' }],
    ['Ctrl+N with Caps Lock', press('N', ctrl, 'KeyN'), { kind: 'new-report' }],
    ['F5', press('F5'), { kind: 'reload' }],
    ['Ctrl+F5', press('F5', ctrl), { kind: 'reload' }],
    ['Ctrl+R', press('r', ctrl, 'KeyR'), { kind: 'reload' }],
    ['Ctrl+Shift+R', press('R', { ctrlKey: true, shiftKey: true }, 'KeyR'), { kind: 'reload' }],
    ['F1', press('F1'), { kind: 'help' }],
    ['Ctrl+? (Shift and the slash key)', press('?', { ctrlKey: true, shiftKey: true }, 'Slash'), { kind: 'help' }],
    ['a digit alone', press('1', {}, 'Digit1'), null],
    ['a letter alone', press('n', {}, 'KeyN'), null],
    ['Alt+1', press('1', { altKey: true }, 'Digit1'), null],
    ['Ctrl+Alt+1', press('1', { ctrlKey: true, altKey: true }, 'Digit1'), null],
    ['Super+1', press('1', { metaKey: true }, 'Digit1'), null],
    ['Ctrl+Shift+N', press('N', { ctrlKey: true, shiftKey: true }, 'KeyN'), null],
    ['Ctrl+Q, which belongs to the host', press('q', ctrl, 'KeyQ'), null],
    ['Shift+F1', press('F1', { shiftKey: true }), null],
    ['Escape', press('Escape'), null],
  ])('%s', (_name, keys, command) => {
    expect(commandForKey(keys)).toEqual(command);
  });
});

describe('typing targets', () => {
  const make = (html: string) => {
    document.body.innerHTML = html;
    return document.body.firstElementChild!.querySelector('[data-target]') ?? document.body.firstElementChild!;
  };

  it.each([
    ['a text field', '<input type="text">', true],
    ['a field of unnamed type', '<input>', true],
    ['a search field', '<input type="search">', true],
    ['a number field', '<input type="number">', true],
    ['a text area', '<textarea></textarea>', true],
    ['a choice list', '<select><option>a</option></select>', true],
    ['editable text', '<div contenteditable="true"><span data-target>x</span></div>', true],
    ['a checkbox', '<input type="checkbox">', false],
    ['a button', '<button>Go</button>', false],
    ['a link', '<a href="#/x">x</a>', false],
    ['text made not editable', '<div contenteditable="false">x</div>', false],
  ])('%s: %s', (_name, html, typing) => {
    expect(isTypingTarget(make(html))).toBe(typing);
  });

  it('nothing focused is no typing', () => {
    expect(isTypingTarget(null)).toBe(false);
    expect(isTypingTarget(document)).toBe(false);
  });
});
