// Texts and replies as an outsider could shape them. Every comparison must
// rebuild both texts; a forged reply is either refused or rebuilds them too.
import { describe, it } from 'vitest';
import { fuzz, fuzzIterations } from '../testing';
import { checkComparisonReply } from './check-reply';
import { compareTexts } from './compare-texts';

function units(bytes: Uint8Array): string {
  let text = '';
  for (let i = 0; i + 1 < bytes.length; i += 2) text += String.fromCharCode((bytes[i] << 8) | bytes[i + 1]);
  return text;
}

const toBytes = (t: string) => {
  const bytes = new Uint8Array(t.length * 2);
  for (let i = 0; i < t.length; i++) bytes.set([t.charCodeAt(i) >> 8, t.charCodeAt(i) & 0xff], i * 2);
  return bytes;
};

describe('comparison fuzz', () => {
  it('always answers parts that rebuild both texts', async () => {
    const seeds = ['Le lac dort. | Le lac veille.', 'e\u0301te\u0301 👩‍👩‍👧|été 🇫🇷', ' , . ; |;.,'].map(toBytes);
    await fuzz(seeds, fuzzIterations(300), (bytes) => {
      const text = units(bytes);
      const bar = text.indexOf('|');
      const [before, after] = bar < 0 ? [text, text.slice(text.length >> 1)] : [text.slice(0, bar), text.slice(bar + 1)];
      const reply = compareTexts({ version: 1, before, after });
      if ('error' in reply) throw new Error('a valid request was refused');
      if (!checkComparisonReply(reply, before, after)) throw new Error(`parts do not rebuild ${JSON.stringify([before, after])}`);
    }, { maxGrowth: 512 });
  });

  it('refuses forged replies or finds them sound', async () => {
    const before = 'Le lac dort.';
    const after = 'Le lac veille.';
    const seed = new TextEncoder().encode(JSON.stringify(compareTexts({ version: 1, before, after })));
    await fuzz([seed], fuzzIterations(600), (bytes) => {
      let reply: unknown;
      try {
        reply = JSON.parse(new TextDecoder().decode(bytes));
      } catch {
        return;
      }
      const result = checkComparisonReply(reply, before, after);
      if (!result) return;
      const rebuilt = (skip: string) => result.parts.filter((p) => p.kind !== skip).map((p) => p.text).join('');
      if (rebuilt('added') !== before || rebuilt('removed') !== after) throw new Error('accepted parts that do not rebuild the texts');
    });
  });
});
