import { useEffect, useRef, useState } from 'preact/hooks';
import { useNavigate } from 'react-router-dom';
import { commandForKey, isUserTyping } from './shortcutKeys';
import { ShortcutsOverlay, type ShortcutEntry } from './ShortcutsOverlay';

interface KeyboardShortcutsProps {
  /** The sidebar's entries in order: Ctrl+1 … Ctrl+9, then Ctrl+0. */
  entries: readonly ShortcutEntry[];
  /** Where Ctrl+N leads. */
  reportPath: string;
  /** Loads the current screen's data again. */
  onReload: () => void;
}

/** The frame's keyboard shortcuts and the overlay that lists them. */
export function KeyboardShortcuts({ entries, reportPath, onReload }: KeyboardShortcutsProps) {
  const navigate = useNavigate();
  const [helpOpen, setHelpOpen] = useState(false);
  // The listener stays for the frame's life; it reads the newest inputs from here.
  const current = useRef({ entries, reportPath, onReload, navigate });
  current.current = { entries, reportPath, onReload, navigate };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const command = commandForKey(event);
      if (!command) return;
      // Reload keys never reach the engine, typing or not: the document must not be reloaded.
      if (command.kind === 'reload') event.preventDefault();
      if (isUserTyping(event)) return;
      event.preventDefault();
      const { entries, reportPath, onReload, navigate } = current.current;
      switch (command.kind) {
        case 'help':
          setHelpOpen((open) => !open);
          return;
        case 'reload':
          onReload();
          return;
        case 'new-report':
          setHelpOpen(false);
          navigate(reportPath);
          return;
        case 'entry': {
          const entry = entries[command.index];
          if (!entry) return;
          setHelpOpen(false);
          navigate(entry.path);
        }
      }
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, []);

  return helpOpen ? <ShortcutsOverlay entries={entries} onClose={() => setHelpOpen(false)} /> : null;
}
