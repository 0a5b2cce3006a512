import type { JSX } from 'preact';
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
import { paths } from './paths';

export interface SidebarEntry {
  label: string;
  glyph: Glyph;
  /** Who sees the entry: holders of any of these roles; everyone when absent. */
  roles?: readonly string[];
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
  { path: paths.dashboard, element: <DashboardScreen />, sidebar: { label: 'Dashboard', glyph: ShieldGlyph } },
  { path: paths.report, element: <ReportScreen />, sidebar: { label: 'Report', glyph: SirenGlyph } },
  { path: paths.incidents, element: <IncidentListScreen />, sidebar: { label: 'Incidents', glyph: PhoneCallGlyph } },
  { path: '/incidents/:id', element: <IncidentDetailScreen /> },
  { path: paths.dispatch, element: <DispatchScreen />, sidebar: { label: 'Dispatch', glyph: RadioGlyph } },
  { path: paths.alerts, element: <AlertsScreen />, sidebar: { label: 'Alerts', glyph: BellGlyph } },
  { path: paths.disasters, element: <DisastersScreen />, sidebar: { label: 'Disasters', glyph: BuildingGlyph } },
  { path: paths.map, element: <MapScreen />, sidebar: { label: 'Map', glyph: MapPinGlyph } },
  { path: paths.responder, element: <ResponderScreen />, sidebar: { label: 'Responder', glyph: BadgeCheckGlyph } },
  { path: paths.notifications, element: <NotificationsScreen />, sidebar: { label: 'Notifications', glyph: BellGlyph } },
  { path: paths.settings, element: <SettingsScreen />, sidebar: { label: 'Settings', glyph: SettingsGlyph } },
];

/** The sidebar's entries for a user with these roles, in table order. */
export function sidebarEntries(roles: readonly string[]): (SidebarEntry & { path: string })[] {
  return screenRoutes.flatMap(({ path, sidebar }) =>
    sidebar && (!sidebar.roles || sidebar.roles.some((role) => roles.includes(role))) ? [{ path, ...sidebar }] : [],
  );
}
