// Records from the assistance host and replies of the model, as an outsider could shape them.
// Each reader either refuses with its code or answers a value that keeps every rule it promises.
import { describe, it } from 'vitest';
import { isWellFormed } from '../base';
import { fuzz, fuzzIterations } from '../testing';
import { memoryJournal, whenSaved, writerWith } from '../writer/testing';
import { ACTIONS } from './actions';
import { AssistanceCode } from './errors';
import { nativeAnswer } from './native-transport';
import { BARE_AUTHORIZATION_URL, readAuthorizationRecord, readConnectionRecord } from './records';
import { AssistanceRequest } from './request';
import { textAfterEdits } from './review-text';

const encode = (value: unknown) => new TextEncoder().encode(typeof value === 'string' ? value : JSON.stringify(value));
const decode = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

function parsed(bytes: Uint8Array): { value: unknown } | null {
  try {
    return { value: JSON.parse(decode(bytes)) };
  } catch {
    return null;
  }
}

// Refusals must carry one of the reader's own codes; anything else is a fault.
function refusedWith(error: unknown, codes: readonly string[]): void {
  if (!(error instanceof Error) || !codes.includes(error.message)) throw error;
}

describe('assistance records fuzz', () => {
  it('reads connection records strictly', async () => {
    const seeds = [
      { phase: 'connected', csrf: 'a'.repeat(64), models: [{ id: 'm', name: 'M' }], account: 'a@b', retention: 'available', profiles: [{ id: 'p', label: 'P', phase: 'connected' }], profileId: 'p' },
      { available: false },
    ].map(encode);
    await fuzz(seeds, fuzzIterations(1500), (bytes) => {
      const input = parsed(bytes);
      if (!input) return;
      try {
        const record = readConnectionRecord(input.value);
        if (record === null) return;
        const ids = new Set(record.models.map((m) => m.id));
        if (ids.size !== record.models.length || record.models.length > 100) throw new Error('accepted repeated or too many models');
        if (!/^[A-Za-z0-9_-]{1,256}$/.test(record.csrf)) throw new Error('accepted a malformed session token');
        if (record.profileId !== undefined && !record.profiles?.some((p) => p.id === record.profileId)) throw new Error('accepted a stray account');
      } catch (error) {
        refusedWith(error, [AssistanceCode.hostInvalid]);
      }
    });
  });

  it('accepts only authorization addresses on the provider host and path', async () => {
    const seeds = [`${BARE_AUTHORIZATION_URL}?client_id=c&state=s`, BARE_AUTHORIZATION_URL].map((url) => encode(url));
    await fuzz(seeds, fuzzIterations(1500), (bytes) => {
      const url = decode(bytes);
      try {
        const accepted = readAuthorizationRecord({ url });
        const parsedUrl = new URL(accepted);
        if (parsedUrl.origin + parsedUrl.pathname !== BARE_AUTHORIZATION_URL || parsedUrl.hash || !accepted.startsWith(BARE_AUTHORIZATION_URL)) {
          throw new Error(`accepted ${JSON.stringify(accepted)}`);
        }
      } catch (error) {
        refusedWith(error, [AssistanceCode.hostInvalid]);
      }
    }, { maxGrowth: 64 });
  });

  it('presents native results only within their rules', async () => {
    const seeds = [
      { status: 200, contentType: 'application/json', body: '{"text":"OK"}' },
      { status: 204, contentType: null, body: '' },
      { status: 403, contentType: null, body: '' },
    ].map(encode);
    await fuzz(seeds, fuzzIterations(1500), (bytes) => {
      const input = parsed(bytes);
      if (!input) return;
      try {
        const response = nativeAnswer(ACTIONS.infer, input.value);
        if (response.status < 200 || response.status > 599) throw new Error('accepted a status outside 200–599');
        const type = response.headers.get('content-type');
        if (type !== null && !/^application\/json/i.test(type)) throw new Error(`an answer typed ${type}`);
        if (response.status > 299 && type !== null) throw new Error('a refusal with a type');
      } catch (error) {
        refusedWith(error, [AssistanceCode.hostInvalid]);
      }
    });
  });

  it('accepts only proposals the Writer can apply', async () => {
    const writer = await writerWith([['Chapitre I', ['Ouverture', 'Suite']]], memoryJournal());
    const [first, second] = writer.work.scenes;
    const text = 'Un été 👩‍👩‍👧 au lac, Cafe\u0301 🇫🇷 noir. Elle marche.';
    first.text.insert(0, text);
    second.text.insert(0, 'La nuit.');
    await whenSaved(writer);
    const make = () =>
      new AssistanceRequest(writer, {
        task: 'language',
        language: 'fr',
        instruction: 'Relis.',
        selections: [
          { sceneId: first.id, from: 0, to: text.length, writable: true },
          { sceneId: second.id, from: 0, to: 8, writable: false },
        ],
        cards: [],
      });
    const template = make();
    const seed = (id: string) =>
      encode({
        requestId: id,
        observations: [{ kind: 'style', partId: 's2', text: 'Rythme.' }],
        edits: [
          { partId: 's1', from: 0, to: 2, replacement: 'Une' },
          { partId: 's1', from: 3, to: 3, replacement: ' bel' },
          { partId: 's1', from: 7, to: 15, replacement: '🌊' },
        ],
      });
    const id = template.request.id;
    const segments = [...new Intl.Segmenter('und', { granularity: 'grapheme' }).segment(text)].map((s) => s.index);
    const boundaries = new Set([...segments, text.length]);
    await fuzz([seed(id)], fuzzIterations(1500), async (bytes) => {
      const input = parsed(bytes);
      if (!input) return;
      const request = make();
      // The mutated reply answers the request it was made for.
      const reply = JSON.parse(JSON.stringify(input.value).split(id).join(request.request.id));
      let proposal;
      try {
        proposal = request.receive(reply);
      } catch (error) {
        refusedWith(error, [AssistanceCode.invalidProposal, AssistanceCode.limit]);
        request.revoke();
        return;
      }
      let end = 0;
      for (const e of proposal.edits) {
        if (e.partId !== 's1' || !boundaries.has(e.from) || !boundaries.has(e.to) || e.from < end || e.to < e.from) {
          throw new Error(`accepted an edit that cannot apply: ${JSON.stringify(e)}`);
        }
        end = e.from === e.to ? e.from + 1 : e.to;
      }
      if (!isWellFormed(textAfterEdits(text, proposal.edits))) throw new Error('accepted edits that break a character');
      request.revoke();
    }, { maxGrowth: 256 });
    writer.close();
  });
});
