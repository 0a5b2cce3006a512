// Which command a key press stands for. Letters are read from the key the layout produces; digits
// from the key row as well, so that layouts whose digits need Shift still reach the entries.

export type ShortcutCommand =
  | { kind: 'entry'; index: number }
  | { kind: 'new-report' }
  | { kind: 'reload' }
  | { kind: 'help' };

export type KeyPress = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'altKey' | 'metaKey' | 'shiftKey'>;

function digitOf({ key, code }: KeyPress): number | null {
  const row = /^Digit(\d)$/.exec(code);
  if (row) return Number(row[1]);
  return /^\d$/.test(key) ? Number(key) : null;
}

export function commandForKey(press: KeyPress): ShortcutCommand | null {
  const { key, ctrlKey, altKey, metaKey, shiftKey } = press;
  if (altKey || metaKey) return null;
  // Every variant of F5 and Ctrl+R reloads in a browser; all of them stand for the screen's data here.
  if (key === 'F5') return { kind: 'reload' };
  if (!ctrlKey) return key === 'F1' && !shiftKey ? { kind: 'help' } : null;
  if (key === '?') return { kind: 'help' };
  if (key.toLowerCase() === 'r') return { kind: 'reload' };
  if (shiftKey) return null;
  if (key.toLowerCase() === 'n') return { kind: 'new-report' };
  const digit = digitOf(press);
  // Ctrl+1 is the first entry, Ctrl+0 the tenth.
  if (digit !== null) return { kind: 'entry', index: digit === 0 ? 9 : digit - 1 };
  return null;
}

const NOT_TYPED = new Set(['button', 'submit', 'reset', 'checkbox', 'radio', 'image', 'range', 'color', 'file']);

/** Whether keys pressed on this element are the person's typing: shortcuts keep out of it. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.closest('[contenteditable]:not([contenteditable="false"])')) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  return target instanceof HTMLInputElement && !NOT_TYPED.has(target.type);
}

/**
 * The one rule for "the user is typing", shared by every key handler of the page: keys that an
 * input method is composing, and keys pressed in a field where text is typed.
 */
export function isUserTyping(event: Pick<KeyboardEvent, 'isComposing' | 'target'>): boolean {
  return event.isComposing || isTypingTarget(event.target);
}

/** Whether a modal dialog is open: keys of the page under it must not act (only the top layer's do). */
export function isDialogOpen(): boolean {
  return document.querySelector('[aria-modal="true"]') !== null;
}
