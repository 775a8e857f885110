/**
 * HTTP to the provider: bounded in time and size, never following a redirect
 * (a token must not travel to an address the settings did not name), and
 * answers read with the strict JSON reader.
 */
import { parseStrictJson } from './strict-json.mjs';

/** A failed call to the provider; `status` is the HTTP status when there was one. */
export class ProviderError extends Error {
  /** @param {string} message @param {number} [status] */
  constructor(message, status = 0) {
    super(message);
    this.status = status;
  }
}

/** Reads a response body up to `limit` bytes; more is refused. */
export async function readLimited(response, limit) {
  const declared = Number(response.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > limit) {
    await response.body?.cancel();
    throw new ProviderError('The provider answered too much.', response.status);
  }
  const chunks = [];
  let size = 0;
  if (response.body) {
    for await (const chunk of response.body) {
      size += chunk.byteLength;
      if (size > limit) throw new ProviderError('The provider answered too much.', response.status);
      chunks.push(chunk);
    }
  }
  const bytes = Buffer.concat(chunks);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new ProviderError('The provider answered text that is not UTF-8.', response.status);
  }
}

/**
 * Calls the provider and answers its status and JSON body (null for an
 * answer outside 200 to 299, whose body is not read).
 * @param {string} url
 * @param {{ method?: string, headers?: Record<string, string>, body?: string, timeoutMs: number, limit: number, signal?: AbortSignal }} options
 */
export async function callProvider(url, { method = 'GET', headers = {}, body, timeoutMs, limit, signal }) {
  const timeout = AbortSignal.timeout(timeoutMs);
  const combined = signal ? AbortSignal.any([signal, timeout]) : timeout;
  let response;
  try {
    response = await fetch(url, { method, headers, body, redirect: 'manual', signal: combined });
  } catch (e) {
    if (signal?.aborted) throw signal.reason ?? e;
    throw new ProviderError('The provider could not be reached.');
  }
  if (response.status < 200 || response.status > 299) {
    await response.body?.cancel().catch(() => {});
    throw new ProviderError(`The provider answered ${response.status}.`, response.status);
  }
  let text;
  try {
    text = await readLimited(response, limit);
  } catch (e) {
    if (signal?.aborted) throw signal.reason ?? e;
    throw e instanceof ProviderError ? e : new ProviderError('The provider answer was cut off.', response.status);
  }
  try {
    return { status: response.status, value: parseStrictJson(text, { maxDepth: 64 }) };
  } catch {
    throw new ProviderError('The provider answered something other than JSON.', response.status);
  }
}
