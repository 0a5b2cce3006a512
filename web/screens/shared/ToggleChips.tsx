import { SeverityOrder } from '../../core/api/severity';
import { severityLabel } from '../../ui/severityLabel';
import { useTexts } from '../../i18n/LanguageProvider';

interface ToggleChipsProps {
  label: string;
  values: readonly string[];
  labelOf: (value: string) => string;
  chosen: readonly string[];
  onChange: (chosen: string[]) => void;
}

// A row of chips, each turning one value of a filter on or off; none chosen means no filter.
export function ToggleChips({ label, values, labelOf, chosen, onChange }: ToggleChipsProps) {
  const toggle = (value: string) =>
    onChange(chosen.includes(value) ? chosen.filter((entry) => entry !== value) : [...chosen, value]);
  return (
    <div class="chip-row" role="group" aria-label={label}>
      {values.map((value) => (
        <button
          key={value}
          type="button"
          class={`chip${chosen.includes(value) ? ' chip-on' : ''}`}
          aria-pressed={chosen.includes(value)}
          onClick={() => toggle(value)}
        >
          {labelOf(value)}
        </button>
      ))}
    </div>
  );
}

/** The severity chips of the command list and the map, from the most urgent down. */
export function SeverityChips({ chosen, onChange }: { chosen: readonly string[]; onChange: (chosen: string[]) => void }) {
  const t = useTexts();
  return (
    <ToggleChips
      label={t('filter.severity')}
      values={SeverityOrder}
      labelOf={severityLabel}
      chosen={chosen}
      onChange={onChange}
    />
  );
}
