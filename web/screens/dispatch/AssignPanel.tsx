import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { useFocusInside } from '../../ui';

// The assignment panel under a row: focus moves into it when it opens, Escape closes it, and focus
// goes back to the row's button when it closes.
export function AssignPanel({ label, onClose, children }: { label: string; onClose: () => void; children?: ComponentChildren }) {
  const panel = useRef<HTMLDivElement>(null);
  useFocusInside(panel, { onEscape: onClose });
  return (
    <div ref={panel} class="dispatch-panel" role="group" aria-label={label}>
      {children}
    </div>
  );
}
