/** Reading the HTTP answers of the assistance host: status, content type, bounded UTF-8 JSON body. */
import { JSON_CONTENT_TYPE, type ActionForm } from './actions';
import { AssistanceCode, refuse } from './errors';

/**
 * Reads and drops a body the client does not use, up to `limit` bytes; a longer one is cut off.
 * Reading it whole keeps a small refusal from showing up as an aborted load.
 */
export async function discardBody(response: Response, limit: number): Promise<void> {
  try {
    await readBoundedText(response, limit);
  } catch {
    /* cut off, or not text: dropped either way */
  }
}

/** A successful answer's body as text, read up to `limit` bytes (more is `MIRL_ASSISTANCE_LIMIT`). */
export async function readBoundedText(response: Response, limit: number): Promise<string> {
  const declared = response.headers.get('content-length');
  const length = declared !== null && /^\d{1,16}$/.test(declared) ? Number(declared) : null;
  if (length !== null && length > limit) {
    await response.body?.cancel().catch(() => undefined);
    refuse(AssistanceCode.limit);
  }
  // A declared length within the limit is read at once; the browser holds the body to it. A
  // stream read to its end here would also do, but Chromium reports such a read of a
  // "no-store" answer as an aborted load.
  const bytes = length !== null ? new Uint8Array(await response.arrayBuffer()) : await readStream(response, limit);
  if (bytes.byteLength > limit) refuse(AssistanceCode.limit);
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return refuse(AssistanceCode.hostInvalid);
  }
}

// A body of unknown length, read chunk by chunk and given up past `limit` bytes.
async function readStream(response: Response, limit: number): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  let size = 0;
  const reader = response.body?.getReader();
  if (reader) {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > limit) {
        await reader.cancel().catch(() => undefined);
        refuse(AssistanceCode.limit);
      }
      chunks.push(value);
    }
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes;
}

/**
 * The JSON value of a successful answer to `action`. A status outside 200–299 is
 * `MIRL_ASSISTANCE_HOST_UNAVAILABLE`; another content type, a body that is not UTF-8 JSON, is
 * `MIRL_ASSISTANCE_HOST_INVALID`; a body over the action's limit is `MIRL_ASSISTANCE_LIMIT`.
 */
export async function readAnswer(action: ActionForm, response: Response): Promise<unknown> {
  if (response.status < 200 || response.status > 299) {
    await discardBody(response, action.answerLimit);
    refuse(AssistanceCode.hostUnavailable);
  }
  if (!JSON_CONTENT_TYPE.test(response.headers.get('content-type') ?? '')) {
    await discardBody(response, action.answerLimit);
    refuse(AssistanceCode.hostInvalid);
  }
  const text = await readBoundedText(response, action.answerLimit);
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return refuse(AssistanceCode.hostInvalid);
  }
}

/** An answer whose body the front end ignores ("disconnect", "select"): a success status, a body within the limit. */
export async function readIgnoredAnswer(action: ActionForm, response: Response): Promise<void> {
  if (response.status < 200 || response.status > 299) {
    await discardBody(response, action.answerLimit);
    refuse(AssistanceCode.hostUnavailable);
  }
  await readBoundedText(response, action.answerLimit);
}
