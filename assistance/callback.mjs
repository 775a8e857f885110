/**
 * The loopback address the provider sends the author's browser back to after
 * the sign-in, listening only while an attempt waits for it.
 */

const PAGE_POLICY = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

const PAGES = {
  done: ['Connexion terminée. Vous pouvez revenir à Mirl.', 'Signed in. You can return to Mirl.'],
  failed: ['La connexion n’a pas abouti. Revenez à Mirl pour réessayer.', 'The sign-in did not complete. Return to Mirl to try again.'],
};

/** The page the browser shows at the end of a sign-in, in French then English. */
export function callbackPage(outcome) {
  const [fr, en] = PAGES[outcome];
  const html = `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>Mirl</title><style>body{font:1.1rem/1.5 sans-serif;margin:4rem auto;max-width:32rem;padding:0 1rem}</style></head><body><p>${fr}</p><p lang="en">${en}</p></body></html>`;
  return new Response(html, {
    status: outcome === 'done' ? 200 : 400,
    headers: {
      'content-type': 'text/html; charset=utf-8',
      'content-security-policy': PAGE_POLICY,
      'cache-control': 'no-store',
      'referrer-policy': 'no-referrer',
      'x-content-type-options': 'nosniff',
    },
  });
}

/**
 * The answer to the browser: back to `returnUrl` with "#assistance" when the
 * page that signs in is a web page (it looks at the outcome itself), else a
 * page of our own.
 */
export function callbackAnswer(outcome, returnUrl) {
  if (returnUrl) {
    return new Response(null, {
      status: 303,
      headers: { location: `${returnUrl}#assistance`, 'cache-control': 'no-store', 'referrer-policy': 'no-referrer' },
    });
  }
  return callbackPage(outcome);
}

/**
 * Starts a loopback listener for the callback on `port` (0: any free one).
 * `handle(params)` settles an attempt and answers 'done' or 'failed'.
 * @param {number} port
 * @param {(params: URLSearchParams) => Promise<'done' | 'failed'>} handle
 * @param {string} returnUrl
 */
export function listenForCallback(port, handle, returnUrl) {
  let server;
  const fetch = async (request) => {
    const url = new URL(request.url);
    // Only this listener's own address: a page elsewhere cannot make the
    // browser reach it under another host name.
    if (request.headers.get('host') !== `127.0.0.1:${server.port}`) return new Response(null, { status: 421 });
    if (url.pathname !== '/callback') return new Response(null, { status: 404 });
    if (request.method !== 'GET') return new Response(null, { status: 405 });
    return callbackAnswer(await handle(url.searchParams), returnUrl);
  };
  server = Bun.serve({ hostname: '127.0.0.1', port, fetch, maxRequestBodySize: 0, idleTimeout: 30 });
  return {
    redirectUri: `http://127.0.0.1:${server.port}/callback`,
    // Stops accepting at once; the answer to the callback under way still goes out.
    stop: () => server.stop(),
  };
}
