import { useRef, useState } from 'preact/hooks';

export interface QueueSelection {
  /** The selected entry's id; null while the queue is empty. */
  selected: string | null;
  /** Moves the selection by `step` places, stopping at either end. */
  move: (step: number) => void;
  select: (id: string) => void;
}

// The keyboard's place in a queue whose entries come and go with each reload. The selected entry
// stays selected while it is in the queue; when it leaves, the entry that took its place is
// selected, so the selection never jumps to the top.
export function useQueueSelection(ids: readonly string[]): QueueSelection {
  const [chosen, setChosen] = useState<string | null>(null);
  const lastIndex = useRef(0);
  let index = chosen === null ? -1 : ids.indexOf(chosen);
  if (index === -1 && ids.length > 0) index = Math.min(lastIndex.current, ids.length - 1);
  if (index !== -1) lastIndex.current = index;
  const selected = index === -1 ? null : ids[index];

  const move = (step: number) => {
    if (ids.length === 0) return;
    const next = Math.max(0, Math.min(ids.length - 1, (index === -1 ? 0 : index) + step));
    lastIndex.current = next;
    setChosen(ids[next]);
  };
  const select = (id: string) => {
    const at = ids.indexOf(id);
    if (at !== -1) lastIndex.current = at;
    setChosen(id);
  };
  return { selected, move, select };
}
