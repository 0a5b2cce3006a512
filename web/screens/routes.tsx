import type { JSX } from 'preact';
import { AlertsScreen } from './alerts/AlertsScreen';
import { DashboardScreen } from './dashboard/DashboardScreen';
import { DisastersScreen } from './alerts/DisastersScreen';
import { DispatchScreen } from './dispatch/DispatchScreen';
import { IncidentDetailScreen } from './incidents/IncidentDetailScreen';
import { IncidentListScreen } from './incidents/IncidentListScreen';
import { ReportScreen } from './incidents/ReportScreen';
import { MapScreen } from './map/MapScreen';
import { NotificationsScreen } from './notifications/NotificationsScreen';
import { ResponderScreen } from './responder/ResponderScreen';
import { SettingsScreen } from './settings/SettingsScreen';

export interface ScreenRoute {
  // Relative to the frame; the dashboard is the index route.
  path: string | null;
  element: JSX.Element | null;
}

// The screens shown inside the frame, one entry per route. A screen's module is imported here and
// its element filled in; an entry without one shows empty frame content.
export const screenRoutes: readonly ScreenRoute[] = [
  { path: null, element: <DashboardScreen /> },
  { path: 'report', element: <ReportScreen /> },
  { path: 'incidents', element: <IncidentListScreen /> },
  { path: 'incidents/:id', element: <IncidentDetailScreen /> },
  { path: 'dispatch', element: <DispatchScreen /> },
  { path: 'alerts', element: <AlertsScreen /> },
  { path: 'disasters', element: <DisastersScreen /> },
  { path: 'map', element: <MapScreen /> },
  { path: 'responder', element: <ResponderScreen /> },
  { path: 'notifications', element: <NotificationsScreen /> },
  { path: 'settings', element: <SettingsScreen /> },
];
