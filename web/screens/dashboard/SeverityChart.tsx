import { SeverityPalette, formatCount } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';

// Open incidents by severity as horizontal bars. A list laid out as a grid: the label column is as
// wide as the longest label of the language shown ("Hatari kali sana"), so a label never runs into
// its bar or its count, and a screen reader reads each row as its words and its number. Each bar
// takes its severity's colour.
export function SeverityChart({ rows }: { rows: { severity: string; count: number }[] }) {
  const t = useTexts();
  const most = Math.max(1, ...rows.map((row) => row.count));
  return (
    <ul class="severity-chart" aria-label={t('dashboard.bySeverity')}>
      {rows.map(({ severity, count }) => {
        const palette = SeverityPalette(severity);
        return (
          <li key={severity} class="severity-chart-row" data-severity={severity}>
            <span class="severity-chart-label">{palette.label}</span>
            <span class="severity-chart-track" aria-hidden="true">
              <span class="severity-chart-bar" style={{ width: `${(count / most) * 100}%`, background: palette.color }} />
            </span>
            <span class="severity-chart-count">{formatCount(count)}</span>
          </li>
        );
      })}
    </ul>
  );
}
