// Runs a piece of deferred work when the page has nothing more pressing to do, so that it never
// holds up input or the next paint. Engines without idle callbacks (WebKitGTK as shipped, jsdom)
// get a zero-delay timer instead, which still lets the engine paint between pieces. Looked up at
// each call, so that tests can provide their own idle callbacks; a piece is cancelled through the
// same pair that scheduled it.
export function whenIdle(run: () => void): () => void {
  if (typeof requestIdleCallback === 'function' && typeof cancelIdleCallback === 'function') {
    // The timeout keeps the work moving on a page that is never idle.
    const cancel = cancelIdleCallback;
    const handle = requestIdleCallback(() => run(), { timeout: 250 });
    return () => cancel(handle);
  }
  const handle = setTimeout(run, 0);
  return () => clearTimeout(handle);
}
