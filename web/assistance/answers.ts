/** Reading the HTTP answers of the assistance host: status, content type, bounded UTF-8 JSON body. */
import { JSON_CONTENT_TYPE, type ActionForm } from './actions';
import { AssistanceCode, refuse } from './errors';

/** A successful answer's body as text, read up to `limit` bytes (more is `MIRL_ASSISTANCE_LIMIT`). */
export async function readBoundedText(response: Response, limit: number): Promise<string> {
  const declared = Number(response.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > limit) {
    await response.body?.cancel().catch(() => undefined);
    refuse(AssistanceCode.limit);
  }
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
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return refuse(AssistanceCode.hostInvalid);
  }
}

/**
 * The JSON value of a successful answer to `action`. A status outside 200–299 is
 * `MIRL_ASSISTANCE_HOST_UNAVAILABLE`; another content type, a body that is not UTF-8 JSON, is
 * `MIRL_ASSISTANCE_HOST_INVALID`; a body over the action's limit is `MIRL_ASSISTANCE_LIMIT`.
 */
export async function readAnswer(action: ActionForm, response: Response): Promise<unknown> {
  if (response.status < 200 || response.status > 299) {
    await response.body?.cancel().catch(() => undefined);
    refuse(AssistanceCode.hostUnavailable);
  }
  if (!JSON_CONTENT_TYPE.test(response.headers.get('content-type') ?? '')) {
    await response.body?.cancel().catch(() => undefined);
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
    await response.body?.cancel().catch(() => undefined);
    refuse(AssistanceCode.hostUnavailable);
  }
  await readBoundedText(response, action.answerLimit);
}
