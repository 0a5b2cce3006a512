// Every location of the page, for links and navigation: the route table matches the same paths.
export const paths = {
  signIn: '/login',
  dashboard: '/',
  report: '/report',
  incidents: '/incidents',
  incident: (id: string) => `/incidents/${encodeURIComponent(id)}`,
  dispatch: '/dispatch',
  alerts: '/alerts',
  disasters: '/disasters',
  map: '/map',
  responder: '/responder',
  notifications: '/notifications',
  settings: '/settings',
} as const;
