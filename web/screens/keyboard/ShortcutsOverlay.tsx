import { useRef } from 'preact/hooks';
import { isInsideHost } from '../../core/host/hostBridge';
import { Button, useFocusInside } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';
import './keyboard.css';

export interface ShortcutEntry {
  path: string;
  label: string;
}

// Ctrl+1 … Ctrl+9 and then Ctrl+0, in the sidebar's order.
const entryKey = (index: number) => `Ctrl+${(index + 1) % 10}`;

function Keys({ keys }: { keys: string[] }) {
  const t = useTexts();
  return (
    <dt class="shortcut-keys">{keys.flatMap((key, i) => [...(i > 0 ? [t('shortcuts.or')] : []), <kbd key={key}>{key}</kbd>])}</dt>
  );
}

/** The list of keyboard shortcuts, as a modal dialog that keeps focus until it is closed. */
export function ShortcutsOverlay({ entries, onClose }: { entries: readonly ShortcutEntry[]; onClose: () => void }) {
  const t = useTexts();
  const dialog = useRef<HTMLDivElement>(null);
  useFocusInside(dialog, { trap: true, onEscape: onClose });
  const rows: [string[], string][] = [
    ...entries.slice(0, 10).map((entry, index): [string[], string] => [[entryKey(index)], entry.label]),
    [['Ctrl+N'], t('shortcuts.newReport')],
    [['F5', 'Ctrl+R'], t('shortcuts.reload')],
    [['Ctrl+?', 'F1'], t('shortcuts.help')],
    ...(isInsideHost() ? [[['Ctrl+Q'], t('shortcuts.quit')] as [string[], string]] : []),
    [['Esc'], t('shortcuts.closeList')],
  ];
  return (
    <div class="shortcuts-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div ref={dialog} class="shortcuts-dialog" role="dialog" aria-modal="true" aria-labelledby="shortcuts-title" tabIndex={-1}>
        <h2 id="shortcuts-title" class="shortcuts-title">
          {t('shortcuts.title')}
        </h2>
        <dl class="shortcuts-list">
          {rows.map(([keys, action]) => (
            <div class="shortcut-row" key={action}>
              <Keys keys={keys} />
              <dd>{action}</dd>
            </div>
          ))}
        </dl>
        <div class="shortcuts-actions">
          <Button variant="secondary" onClick={onClose}>
            {t('common.close')}
          </Button>
        </div>
      </div>
    </div>
  );
}
