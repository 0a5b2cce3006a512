import { useEffect, useRef } from 'preact/hooks';
import { isDialogOpen, isUserTyping } from '../keyboard/shortcutKeys';

export interface QueueKeyActions {
  move: (step: number) => void;
  open: () => void;
  close: () => void;
}

const STEPS: Record<string, number> = { j: 1, ArrowDown: 1, k: -1, ArrowUp: -1 };

// The queue's keys while the screen is shown: j/k or the arrows move, Enter opens, Escape closes.
export function useQueueKeys(actions: QueueKeyActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey || event.isComposing) return;
      // A dialog over the board takes every key, Escape included.
      if (isDialogOpen()) return;
      // Typing in a field or a choice list keeps its keys; Escape still closes from there.
      if (event.key === 'Escape') {
        latest.current.close();
        return;
      }
      if (isUserTyping(event)) return;
      if (event.key in STEPS) {
        event.preventDefault();
        latest.current.move(STEPS[event.key]);
      } else if (event.key === 'Enter' && !(event.target instanceof HTMLButtonElement) && !(event.target instanceof HTMLAnchorElement)) {
        event.preventDefault();
        latest.current.open();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);
}
