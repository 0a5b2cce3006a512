// Fails the build early, with a clear message, when VELMORA_API_ORIGIN is not usable.
import { parseApiOrigin, DEFAULT_API_ORIGIN } from './api-origin.mjs';

try {
  parseApiOrigin(process.env.VELMORA_API_ORIGIN || DEFAULT_API_ORIGIN);
} catch (error) {
  console.error(error.message);
  process.exit(2);
}
