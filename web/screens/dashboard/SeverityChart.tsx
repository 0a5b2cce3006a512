import { SeverityPalette, formatCount } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';

const BAR_HEIGHT = 18;
const GAP = 8;
// Wide enough for the longest severity in either language, "Hatari ya kupindukia" at 12 px.
const LABEL_WIDTH = 136;
const WIDTH = 372;
const COUNT_WIDTH = 36;

// Open incidents by severity as horizontal bars, in plain SVG. Text takes the theme's colours
// from the stylesheet; each bar takes its severity's colour.
export function SeverityChart({ rows }: { rows: { severity: string; count: number }[] }) {
  const t = useTexts();
  const most = Math.max(1, ...rows.map((row) => row.count));
  const barSpace = WIDTH - LABEL_WIDTH - COUNT_WIDTH;
  const height = rows.length * (BAR_HEIGHT + GAP) - GAP;
  return (
    <svg class="severity-chart" viewBox={`0 0 ${WIDTH} ${height}`} width={WIDTH} height={height} role="img" aria-label={t('dashboard.bySeverity')}>
      {rows.map(({ severity, count }, index) => {
        const y = index * (BAR_HEIGHT + GAP);
        const palette = SeverityPalette(severity);
        const width = Math.round((count / most) * barSpace);
        return (
          <g key={severity} data-severity={severity}>
            <text class="severity-chart-label" x={0} y={y + BAR_HEIGHT * 0.72}>
              {palette.label}
            </text>
            <rect x={LABEL_WIDTH} y={y} width={width} height={BAR_HEIGHT} rx={3} fill={palette.color} />
            <text class="severity-chart-count" x={LABEL_WIDTH + width + 6} y={y + BAR_HEIGHT * 0.72}>
              {formatCount(count)}
            </text>
          </g>
        );
      })}
    </svg>
  );
}
