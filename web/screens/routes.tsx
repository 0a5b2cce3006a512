import type { JSX } from 'preact';
import { DispatchScreen } from './dispatch/DispatchScreen';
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
  { path: null, element: null },
  { path: 'report', element: null },
  { path: 'incidents', element: null },
  { path: 'incidents/:id', element: null },
  { path: 'dispatch', element: <DispatchScreen /> },
  { path: 'alerts', element: null },
  { path: 'disasters', element: null },
  { path: 'map', element: null },
  { path: 'responder', element: <ResponderScreen /> },
  { path: 'notifications', element: <NotificationsScreen /> },
  { path: 'settings', element: <SettingsScreen /> },
];
