/**
 * The language-model provider behind one interface: list the models an
 * account may use, and run one completion. Answers are read strictly; what
 * does not fit is a ProviderError, never a guess.
 */
import { LIMITS, isLabel, isModelId, isText } from './contract.mjs';
import { isObject } from './strict-json.mjs';
import { ProviderError, callProvider } from './provider-http.mjs';

const MODELS_LIMIT = 1048576;
const MODELS_TIMEOUT_MS = 30000;
// A reply of the longest allowed text, escaped, fits well inside this.
const REPLY_LIMIT = 16 * 1048576;
// Below the desktop host's own bound on a whole request.
const COMPLETION_TIMEOUT_MS = 540000;

/** What listing the models found. */
export const ACCESS = Object.freeze({ granted: 'granted', identityOnly: 'identity-only', expired: 'expired' });

function bearer(accessToken) {
  return { authorization: `Bearer ${accessToken}`, accept: 'application/json' };
}

/**
 * Reads a model list `{ data: [{ id, name? }] }`: models with an id the
 * contract allows, each once, at most 100; a model's name is its own
 * display name when it has a valid one, else its id.
 */
export function readModelList(value) {
  if (!isObject(value) || !Array.isArray(value.data)) return null;
  const models = [];
  const seen = new Set();
  for (const m of value.data) {
    if (!isObject(m) || !isModelId(m.id) || seen.has(m.id)) continue;
    seen.add(m.id);
    const name = [m.display_name, m.name].find((v) => isLabel(v)) ?? m.id;
    models.push({ id: m.id, name });
    if (models.length === LIMITS.models) break;
  }
  return models;
}

/**
 * Reads a completion answer: the `output_text` parts of its `message`
 * outputs, joined; a text the contract allows.
 */
export function readCompletion(value) {
  if (!isObject(value) || !Array.isArray(value.output)) return null;
  let text = '';
  for (const item of value.output) {
    if (!isObject(item) || item.type !== 'message' || !Array.isArray(item.content)) continue;
    for (const part of item.content) {
      if (!isObject(part) || part.type !== 'output_text') continue;
      if (typeof part.text !== 'string') return null;
      text += part.text;
      if (text.length > LIMITS.replyText) return null;
    }
  }
  return isText(text, LIMITS.replyText) ? text : null;
}

/**
 * The provider of the contract: ChatGPT through the account's tokens.
 * @param {{ apiUrl: string }} settings
 */
export function createProvider(settings) {
  return {
    /** Answers `{ access, models }`; `access` says whether the plan may be used. */
    async listModels(accessToken, signal) {
      try {
        const { value } = await callProvider(`${settings.apiUrl}/models`, {
          headers: bearer(accessToken),
          timeoutMs: MODELS_TIMEOUT_MS,
          limit: MODELS_LIMIT,
          signal,
        });
        const models = readModelList(value);
        if (!models) throw new ProviderError('The provider listed models of another form.');
        return { access: ACCESS.granted, models };
      } catch (e) {
        if (e instanceof ProviderError && e.status === 401) return { access: ACCESS.expired, models: [] };
        if (e instanceof ProviderError && e.status === 403) return { access: ACCESS.identityOnly, models: [] };
        throw e;
      }
    },

    /** Runs one completion; answers the reply text. */
    async complete(accessToken, { model, instructions, input }, signal) {
      const { value } = await callProvider(`${settings.apiUrl}/responses`, {
        method: 'POST',
        headers: { ...bearer(accessToken), 'content-type': 'application/json' },
        body: JSON.stringify({ model, instructions, input, store: false }),
        timeoutMs: COMPLETION_TIMEOUT_MS,
        limit: REPLY_LIMIT,
        signal,
      });
      const text = readCompletion(value);
      if (text === null) throw new ProviderError('The provider answered a reply of another form.');
      return text;
    },
  };
}
