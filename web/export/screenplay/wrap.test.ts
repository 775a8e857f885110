import { prng, pick } from '../../testing';
import { clusterCells, forEachCluster } from './cells';
import { wrapText } from './wrap';

const pieces = (text: string, width: number) => wrapText(text, width).map((r) => text.slice(r.start, r.end));

describe('cells', () => {
  test.each([
    ['a', 1],
    ['é', 1],
    ['e\u0301', 1],
    ['\u0301', 0],
    ['\u200d', 0],
    ['😀', 2],
    ['👨‍👩‍👧', 2],
    ['1\ufe0f\u20e3', 2],
    ['©', 2],
    ['漢', 2],
    ['한', 2],
    ['Ａ', 2],
    ['ｱ', 1],
    ['«', 1],
  ])('%j takes %i cells', (cluster, cells) => {
    expect(clusterCells(cluster)).toBe(cells);
  });
});

test('long texts are cut into the same clusters as when segmented whole', () => {
  const random = prng(3);
  const pieces = ['a', ' ', 'é', 'e\u0301', '🇫', '🇷', '👨‍👩‍👧', '\u200d', '😀', '漢', '\u0301'.repeat(1500), '1\ufe0f\u20e3'];
  const whole = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  for (let round = 0; round < 20; round++) {
    let text = '';
    while (text.length < 6000) text += pick(random, pieces);
    const ours: number[] = [];
    forEachCluster(text, (start) => {
      ours.push(start);
    });
    expect(ours).toEqual([...whole.segment(text)].map((s) => s.index));
  }
});

describe('wrapping', () => {
  test.each<[string, string, number, string[]]>([
    ['fits exactly', 'a'.repeat(59), 59, ['a'.repeat(59)]],
    ['a long word is cut before the cluster that passes', 'a'.repeat(60), 59, ['a'.repeat(59), 'a']],
    ['cut after the last space, which stays on the line', 'aaaa bbbb cccc', 11, ['aaaa bbbb ', 'cccc']],
    ['several spaces stay together', 'aaaa   bbbb', 8, ['aaaa   ', 'bbbb']],
    ['a leading space is no place to cut', ' ' + 'a'.repeat(12), 10, [' ' + 'a'.repeat(9), 'aaa']],
    ['combining accents take no cell', 'e\u0301'.repeat(12), 10, ['e\u0301'.repeat(10), 'e\u0301'.repeat(2)]],
    ['emoji take two cells', '😀'.repeat(6), 11, ['😀'.repeat(5), '😀']],
    ['wide characters take two cells', '漢字'.repeat(3), 5, ['漢字', '漢字', '漢字']],
    ['an emoji sequence is never split', 'ab👨‍👩‍👧', 3, ['ab', '👨‍👩‍👧']],
    ['the empty text is one empty line', '', 10, ['']],
  ])('%s', (_, text, width, expected) => {
    expect(pieces(text, width)).toEqual(expected);
  });

  test('a line holds at most 256 clusters whatever its width', () => {
    expect(pieces('a'.repeat(300), 1000).map((l) => l.length)).toEqual([256, 44]);
  });

  test('cells are counted per line', () => {
    expect(wrapText('😀 ab', 59).map((r) => r.cells)).toEqual([5]);
  });

  test('too many lines stop the wrapping early', () => {
    expect(() => wrapText('a'.repeat(1000), 10, 50)).toThrow('MIRL_EXPORT_LIMIT');
  });
});
