import { EXAMPLE_TEXT } from '../library/examples/screenplay-text';
import { fuzz, fuzzIterations } from '../testing';
import { buildExport } from './build';
import { manuscriptOf, script } from './fixtures';
import { readReadingCopy } from './reading-copy';
import type { ExportRequest } from './types';

const ITERATIONS = fuzzIterations(200);
const TIMEOUT = 30_000 + ITERATIONS * 20;
const ALLOWED = new Set(['MAIN', 'SECTION', 'DIV', 'P', 'SPAN', 'EM', 'STRONG', 'U']);

function built(request: ExportRequest): Uint8Array {
  const reply = buildExport(request);
  if (!('bytes' in reply)) throw new Error(reply.error);
  return reply.bytes;
}

test('a changed reading copy is refused or drawn from allowed elements only', async () => {
  const copy = built({ manuscript: script(EXAMPLE_TEXT), language: 'fr', format: 'screenplay' });
  const hostile = new TextEncoder().encode(
    new TextDecoder().decode(copy).replace('<p class="heading">', '<p class="heading"><img src=x onerror=alert(1)><a href="//x">'),
  );
  await fuzz([copy, hostile], ITERATIONS, (bytes) => {
    let paper: HTMLElement;
    try {
      paper = readReadingCopy(bytes).paper;
    } catch (e) {
      if ((e as Error).message !== 'MIRL_EXPORT_FAILED') throw e;
      return;
    }
    for (const el of [paper, ...paper.querySelectorAll('*')]) {
      if (!ALLOWED.has(el.tagName)) throw new Error(`drew a ${el.tagName}`);
      for (const a of el.attributes) if (a.name !== 'class') throw new Error(`kept ${a.name}`);
    }
  });
}, TIMEOUT);

// The package's document part must stay well-formed XML holding exactly the text, whatever the text.
test('the Word document part is well-formed and holds the text', async () => {
  const seed = new TextEncoder().encode('Il dit : « <b>&amp; »\tpuis\r\n😀 ]]> <!-- x --> \u00a0fin');
  const decoder = new TextDecoder();
  await fuzz([seed], ITERATIONS, (bytes) => {
    const text = decoder.decode(bytes);
    const reply = buildExport({ manuscript: manuscriptOf({ C: [text] }), language: 'fr', format: 'docx', layout: 'review' });
    if ('error' in reply) {
      if (reply.error !== 'MIRL_EXPORT_CHARACTERS') throw new Error(reply.error);
      return;
    }
    const zip = reply.bytes;
    const view = new DataView(zip.buffer);
    // The third entry is the document part; sizes are in its local header.
    let at = 0;
    for (let i = 0; i < 2; i++) at += 30 + view.getUint16(at + 26, true) + view.getUint32(at + 18, true);
    const start = at + 30 + view.getUint16(at + 26, true);
    const xml = decoder.decode(zip.subarray(start, start + view.getUint32(at + 18, true)));
    const doc = new DOMParser().parseFromString(xml, 'application/xml');
    if (doc.getElementsByTagName('parsererror').length) throw new Error('not well-formed');
    const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
    const paragraphs = Array.from(doc.getElementsByTagNameNS(W, 'p')).slice(3);
    const read = paragraphs.map((p) =>
      Array.from(p.getElementsByTagNameNS(W, 'r')[0]?.childNodes ?? [])
        .map((n) => ((n as Element).localName === 'tab' ? '\t' : n.textContent))
        .join(''),
    );
    if (read.join('\n') !== text) throw new Error(`read back ${JSON.stringify(read.join('\n').slice(0, 80))}`);
  });
}, TIMEOUT);
