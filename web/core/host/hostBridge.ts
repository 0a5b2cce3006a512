// The host installs its bridge object before any page script runs; its presence is the only
// sign that the page runs inside the desktop host.

export interface HostBridgeObject {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __VELMORA_HOST__?: HostBridgeObject;
  }
}

const insideHost = typeof window !== 'undefined' && window.__VELMORA_HOST__ != null;

/** Decided once, when the page loads. */
export function isInsideHost(): boolean {
  return insideHost;
}

export const HostBridge = {
  /** Passes the call through unchanged; rejects with the host's error text. */
  invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    const bridge = window.__VELMORA_HOST__;
    if (!bridge) return Promise.reject(new Error('The desktop host is not available'));
    return bridge.invoke(command, args) as Promise<T>;
  },
};
