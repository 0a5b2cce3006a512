export { ThemeProvider, useTheme, THEME_STORAGE_KEY } from './theme';
export type { Theme, ThemeValue } from './theme';
export { Card } from './Card';
export type { CardProps } from './Card';
export { Badge } from './Badge';
export type { BadgeTone } from './Badge';
export { PageHeader } from './PageHeader';
export { Button } from './Button';
export type { ButtonVariant } from './Button';
export { LoadingState, EmptyState, ErrorState, LoadedView } from './states';
export { StatTile } from './StatTile';
export { SeverityPalette, StatusPalette, AlertSeverityPalette, FALLBACK_MAP_COLOR } from './palettes';
export type { SeverityEntry, ToneEntry } from './palettes';
export {
  ShieldGlyph,
  SirenGlyph,
  PhoneCallGlyph,
  RadioGlyph,
  BellGlyph,
  BuildingGlyph,
  MapPinGlyph,
  BadgeCheckGlyph,
  SettingsGlyph,
  MoonGlyph,
  SunGlyph,
  LogOutGlyph,
} from './glyphs';
export type { Glyph, GlyphProps } from './glyphs';
export { formatDateTime, formatTimeOfDay } from './formatDateTime';
export { formatCount } from './formatCount';
export { useFocusInside } from './focusInside';
export type { FocusInsideOptions } from './focusInside';
export { useScreenTitle, useProductTitleOnLeave } from './screenTitle';
