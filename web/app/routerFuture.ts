// Opting in to the router's next behaviours now keeps it quiet about them; neither changes a route here.
export const ROUTER_FUTURE = { v7_startTransition: true, v7_relativeSplatPath: true } as const;
