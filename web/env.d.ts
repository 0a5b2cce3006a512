declare const __VELMORA_API_ORIGIN__: string;
declare const __VELMORA_LIVE_ORIGIN__: string;
