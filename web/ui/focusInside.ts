import type { RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusablesIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

export interface FocusInsideOptions {
  /** Tab and Shift+Tab go round inside (a modal dialog); otherwise they may leave (a panel). */
  trap?: boolean;
  /** Called on Escape pressed inside. */
  onEscape?: () => void;
}

/**
 * For a dialog or panel while it is shown: focus moves to its first control (or to the container
 * itself) when it opens, and goes back to where it came from when it closes, unless the person has
 * since put it somewhere else.
 */
export function useFocusInside(ref: RefObject<HTMLElement>, { trap = false, onEscape }: FocusInsideOptions = {}) {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  // Right after the dialog is drawn, before any further key press can land behind it.
  useLayoutEffect(() => {
    const container = ref.current;
    if (!container) return undefined;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    let focusInside = true;
    (focusablesIn(container)[0] ?? container).focus();

    const onFocusIn = () => {
      focusInside = true;
    };
    const onFocusOut = (event: FocusEvent) => {
      if (event.relatedTarget instanceof Node && !container.contains(event.relatedTarget)) focusInside = false;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && escape.current) {
        event.preventDefault();
        event.stopPropagation();
        escape.current();
        return;
      }
      if (!trap || event.key !== 'Tab') return;
      const items = focusablesIn(container);
      const first = items[0] ?? container;
      const last = items[items.length - 1] ?? container;
      if (event.shiftKey ? document.activeElement === first : document.activeElement === last) {
        event.preventDefault();
        (event.shiftKey ? last : first).focus();
      }
    };
    container.addEventListener('focusin', onFocusIn);
    container.addEventListener('focusout', onFocusOut);
    container.addEventListener('keydown', onKeyDown);
    return () => {
      container.removeEventListener('focusin', onFocusIn);
      container.removeEventListener('focusout', onFocusOut);
      container.removeEventListener('keydown', onKeyDown);
      const lost = document.activeElement === null || document.activeElement === document.body;
      if ((focusInside || lost) && opener?.isConnected) opener.focus();
    };
  }, [ref, trap]);
}
