// Texts and replies as an outsider could shape them: lone surrogates, stray
// marks, huge limits, forged offsets. The matcher must answer in bounds, and
// the page must take only replies that describe the text it sent.
import { describe, expect, it } from 'vitest';
import { fuzz, fuzzIterations } from '../testing';
import { findMatches } from './find-matches';
import { normaliseText } from './normalise';
import { checkMatchReply, type MatchRequest } from './protocol';

/** Reads bytes as UTF-16 code units, so any unit sequence can come out. */
function units(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i + 1 < bytes.length; i += 2) text += String.fromCharCode((bytes[i] << 8) | bytes[i + 1]);
  return text;
}

const encoder = new TextEncoder();
const seedTexts = ['Le lac de Côme, été 1902 — ﬁn.', 'e\u0301te\u0301 ΟΔΟΣ οδος 👩‍👩‍👧 🇫🇷', 'aaaa aa a'];
const seeds = seedTexts.map((t) => {
  const bytes = new Uint8Array(t.length * 2);
  for (let i = 0; i < t.length; i++) bytes.set([t.charCodeAt(i) >> 8, t.charCodeAt(i) & 0xff], i * 2);
  return bytes;
});

describe('search fuzz', () => {
  it('answers every request in bounds, with matches that read as the query', async () => {
    await fuzz(seeds, fuzzIterations(400), (bytes) => {
      const all = units(bytes);
      const cut = bytes.length ? bytes[0] % 8 : 0;
      const query = all.slice(0, 1 + cut);
      const text = all.slice(1 + cut);
      const caseSensitive = (bytes[1] ?? 0) % 2 === 0;
      const from = (bytes[2] ?? 0) % (text.length + 1);
      const request = { text, query, from, caseSensitive, limit: 1 + ((bytes[3] ?? 0) % 20) };
      const reply = findMatches(request);
      if ('error' in reply) return;
      const ranges = checkMatchReply(reply, request);
      if (!ranges) throw new Error('the matcher answered a reply the page refuses');
      for (const { from: f, to } of ranges) {
        if (normaliseText(text.slice(f, to), caseSensitive) !== normaliseText(query, caseSensitive)) {
          throw new Error(`match ${f}–${to} does not read as the query ${JSON.stringify(query)}`);
        }
      }
    });
  });

  it('refuses forged replies without throwing', async () => {
    const request: MatchRequest = { text: 'un lac, deux lacs', query: 'lac', from: 0, caseSensitive: false, limit: 2 };
    const good = encoder.encode(JSON.stringify({ matches: [{ from: 3, to: 6 }, { from: 13, to: 16 }] }));
    await fuzz([good], fuzzIterations(600), (bytes) => {
      let reply: unknown;
      try {
        reply = JSON.parse(new TextDecoder().decode(bytes));
      } catch {
        return;
      }
      const ranges = checkMatchReply(reply, request);
      if (!ranges) return;
      let end = 0;
      for (const r of ranges) {
        if (r.from < end || r.to <= r.from || r.to > request.text.length) throw new Error('accepted an impossible range');
        end = r.to;
      }
      expect(ranges.length).toBeLessThanOrEqual(request.limit);
    });
  });
});
