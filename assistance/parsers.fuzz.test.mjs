// Everything the program reads from outside, fed mutated inputs: a reader
// either answers a value that keeps its promises or refuses; it never throws
// anything else, and the strict JSON reader never accepts what JSON.parse would not.
import { expect, test } from 'bun:test';
import { fuzz, fuzzIterations } from '../web/testing/index.ts';
import { isConnectionRecord, isModelId, isText, readCancellationRequest, readConnectRequest, readInferenceRequest, readSelectionRequest } from './contract.mjs';
import { readDescriptor } from './descriptor.mjs';
import { identityClaims, readTokenAnswer } from './oauth.mjs';
import { readCompletion, readModelList } from './provider.mjs';
import { readAccounts } from './storage.mjs';
import { StrictJsonError, parseStrictJson } from './strict-json.mjs';

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const seeds = [
  '{"version":1,"capability":"' + 'a'.repeat(64) + '","hostId":"urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","storageDirectory":"/s"}',
  '{"model":"m","instructions":"i","input":"x\\u00e9\\ud83d\\ude00"}',
  '{"remember":true,"newProfile":false}',
  '{"profileId":"p_1"}',
  '{"requestId":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}',
  '{"access_token":"a","refresh_token":"r","id_token":"x.eyJzdWIiOiJ1In0.y","expires_in":3600,"token_type":"Bearer"}',
  '{"object":"list","data":[{"id":"m","display_name":"M"},{"id":"m"},{"id":1}]}',
  '{"output":[{"type":"message","content":[{"type":"output_text","text":"OK"}]}]}',
  '{"version":1,"hostId":"h","selected":null,"profiles":[{"id":"p","label":"A","subject":null,"refreshToken":"r","accessToken":null,"expiresAt":1}]}',
  '[[[[{"a":[1,2,{"b":null}]}]]]]',
].map((s) => encoder.encode(s));

function strictOrNull(text) {
  try {
    return { value: parseStrictJson(text) };
  } catch (e) {
    if (!(e instanceof StrictJsonError)) throw new Error(`strict JSON threw ${e}`);
    return null;
  }
}

test('readers of outside input refuse cleanly', async () => {
  await fuzz(seeds, fuzzIterations(3000), (bytes) => {
    const text = decoder.decode(bytes);
    const strict = strictOrNull(text);
    let loose;
    try {
      loose = { value: JSON.parse(text) };
    } catch {
      loose = null;
    }
    if (strict && !loose) throw new Error('strict JSON accepted what JSON.parse refuses');
    if (strict) expect(strict.value).toEqual(loose.value);

    const descriptor = readDescriptor(text);
    if (descriptor && !/^[0-9a-f]{64}$/.test(descriptor.capability)) throw new Error('descriptor capability');
    identityClaims(`x.${Buffer.from(bytes).toString('base64url')}.y`);
    if (!strict) return;
    const v = strict.value;
    const inference = readInferenceRequest(v);
    if (inference && !(isModelId(inference.model) && isText(inference.input, 450000))) throw new Error('inference request');
    readConnectRequest(v);
    readSelectionRequest(v);
    readCancellationRequest(v);
    readTokenAnswer(v);
    const models = readModelList(v);
    if (models && !isConnectionRecord({ phase: 'connected', csrf: 'c', account: 'a', models })) throw new Error('model list');
    const reply = readCompletion(v);
    if (reply !== null && !isText(reply, 1600000)) throw new Error('completion');
    readAccounts(text, 'h');
  });
});
