import { HostBridge, isInsideHost } from '../host/hostBridge';

// One stored pair per installation, whoever signs in.
const KEYCHAIN_ACCOUNT = 'default';
const LOCAL_STORAGE_KEY = 'velmora.tokens';

export interface TokenStore {
  saveTokens(text: string): Promise<void>;
  loadTokens(): Promise<string | null>;
  clearTokens(): Promise<void>;
}

// Inside the host the pair lives in the desktop's secret service.
const keychainStore: TokenStore = {
  async saveTokens(text) {
    await HostBridge.invoke('keychain_set', { user: KEYCHAIN_ACCOUNT, password: text });
  },
  async loadTokens() {
    const stored = await HostBridge.invoke<unknown>('keychain_get', { user: KEYCHAIN_ACCOUNT });
    return typeof stored === 'string' ? stored : null;
  },
  async clearTokens() {
    await HostBridge.invoke('keychain_delete', { user: KEYCHAIN_ACCOUNT });
  },
};

// Outside the host (a plain browser) local storage stands in. The methods are async so that a
// refused storage access surfaces as a rejected promise like a host failure does.
const localStore: TokenStore = {
  async saveTokens(text) {
    window.localStorage.setItem(LOCAL_STORAGE_KEY, text);
  },
  async loadTokens() {
    return window.localStorage.getItem(LOCAL_STORAGE_KEY);
  },
  async clearTokens() {
    window.localStorage.removeItem(LOCAL_STORAGE_KEY);
  },
};

export const TokenStorage: TokenStore = isInsideHost() ? keychainStore : localStore;
