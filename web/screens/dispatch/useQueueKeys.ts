import { useEffect, useRef } from 'preact/hooks';

export interface QueueKeyActions {
  move: (step: number) => void;
  open: () => void;
  close: () => void;
}

const STEPS: Record<string, number> = { j: 1, ArrowDown: 1, k: -1, ArrowUp: -1 };

// Typing in a field or a choice list keeps its keys; Escape still closes from there.
function typingTarget(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'SELECT', 'TEXTAREA'].includes(target.tagName));
}

// The queue's keys while the screen is shown: j/k or the arrows move, Enter opens, Escape closes.
export function useQueueKeys(actions: QueueKeyActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      if (event.key === 'Escape') {
        latest.current.close();
        return;
      }
      if (typingTarget(event.target)) return;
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
