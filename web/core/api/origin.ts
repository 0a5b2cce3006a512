// The API server and its live channel are fixed when the page is built (VELMORA_API_ORIGIN).
export const API_ORIGIN: string = __VELMORA_API_ORIGIN__;

// ws:// for an http origin, wss:// for an https one.
export const LIVE_ORIGIN: string = __VELMORA_LIVE_ORIGIN__;
