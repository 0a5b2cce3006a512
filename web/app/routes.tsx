import type { JSX } from 'preact';
import { matchPath } from 'react-router-dom';
import { t } from '../i18n/language';
import type { TextKey } from '../i18n/texts';
import {
  BadgeCheckGlyph,
  BellGlyph,
  BuildingGlyph,
  MapPinGlyph,
  PhoneCallGlyph,
  RadioGlyph,
  SettingsGlyph,
  ShieldGlyph,
  SirenGlyph,
  type Glyph,
} from '../ui';
import { AlertsScreen } from '../screens/alerts/AlertsScreen';
import { DashboardScreen } from '../screens/dashboard/DashboardScreen';
import { DisastersScreen } from '../screens/alerts/DisastersScreen';
import { DispatchScreen } from '../screens/dispatch/DispatchScreen';
import { IncidentDetailScreen } from '../screens/incidents/IncidentDetailScreen';
import { IncidentListScreen } from '../screens/incidents/IncidentListScreen';
import { ReportScreen } from '../screens/incidents/ReportScreen';
import { MapScreen } from '../screens/map/MapScreen';
import { NotificationsScreen } from '../screens/notifications/NotificationsScreen';
import { ResponderScreen } from '../screens/responder/ResponderScreen';
import { SettingsScreen } from '../screens/settings/SettingsScreen';
import { paths } from '../screens/shared/paths';

export interface SidebarEntry {
  label: TextKey;
  glyph: Glyph;
}

export interface ScreenRoute {
  /** The route pattern: a location of `paths`, or the pattern its builder fills in. */
  path: string;
  element: JSX.Element;
  /** The screen's entry in the sidebar, for screens that have one. */
  sidebar?: SidebarEntry;
}

// The screens inside the frame: the router and the sidebar are both built from this one table.
// Every signed-in user sees all ten entries; what a role may do is decided inside the screens.
export const screenRoutes: readonly ScreenRoute[] = [
  { path: paths.dashboard, element: <DashboardScreen />, sidebar: { label: 'nav.dashboard', glyph: ShieldGlyph } },
  { path: paths.report, element: <ReportScreen />, sidebar: { label: 'nav.report', glyph: SirenGlyph } },
  { path: paths.incidents, element: <IncidentListScreen />, sidebar: { label: 'nav.incidents', glyph: PhoneCallGlyph } },
  { path: '/incidents/:id', element: <IncidentDetailScreen /> },
  { path: paths.dispatch, element: <DispatchScreen />, sidebar: { label: 'nav.dispatch', glyph: RadioGlyph } },
  { path: paths.alerts, element: <AlertsScreen />, sidebar: { label: 'nav.alerts', glyph: BellGlyph } },
  { path: paths.disasters, element: <DisastersScreen />, sidebar: { label: 'nav.disasters', glyph: BuildingGlyph } },
  { path: paths.map, element: <MapScreen />, sidebar: { label: 'nav.map', glyph: MapPinGlyph } },
  { path: paths.responder, element: <ResponderScreen />, sidebar: { label: 'nav.responder', glyph: BadgeCheckGlyph } },
  { path: paths.notifications, element: <NotificationsScreen />, sidebar: { label: 'nav.notifications', glyph: BellGlyph } },
  { path: paths.settings, element: <SettingsScreen />, sidebar: { label: 'nav.settings', glyph: SettingsGlyph } },
];

/** The sidebar's entries, in table order, labelled in the current language. */
export function sidebarEntries(): (Omit<SidebarEntry, 'label'> & { path: string; label: string })[] {
  return screenRoutes.flatMap(({ path, sidebar }) => (sidebar ? [{ path, ...sidebar, label: t(sidebar.label) }] : []));
}

/** The name of the screen at `pathname` in the current language, for screens named by their sidebar entry. */
export function screenName(pathname: string): string | undefined {
  const route = screenRoutes.find(({ path, sidebar }) => sidebar && matchPath({ path, end: true }, pathname));
  return route?.sidebar && t(route.sidebar.label);
}
