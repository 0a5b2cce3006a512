import { useEffect, useState } from 'preact/hooks';
import { whenIdle } from './whenIdle';

// How many of `items` to draw: `first` at once, then `step` more each time the page is idle, until
// all are drawn. A new list starts again from its own first `first` in the very render that
// brings it, so nothing of the previous list is drawn with it; the previous list's pending steps
// are cancelled, and so are they when the component goes away.
export function useProgressiveCount(items: readonly unknown[], first: number, step: number): number {
  const [progress, setProgress] = useState({ items, count: Math.min(first, items.length) });
  const count = progress.items === items ? progress.count : Math.min(first, items.length);

  useEffect(() => {
    let drawn = Math.min(first, items.length);
    let cancel = () => {};
    const grow = () => {
      drawn = Math.min(drawn + step, items.length);
      setProgress({ items, count: drawn });
      if (drawn < items.length) cancel = whenIdle(grow);
    };
    if (drawn < items.length) cancel = whenIdle(grow);
    return () => cancel();
  }, [items, first, step]);

  return count;
}
