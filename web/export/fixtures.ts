import type { Manuscript } from '../model';
import type { Page, ScreenplayLayout } from './screenplay';

// Shared by the tests and benchmarks of this folder.

/** A manuscript of one chapter per entry, each scene text given. */
export function manuscriptOf(chapters: Record<string, string[]>, title = 'Le Pont'): Manuscript {
  return {
    title,
    chapters: Object.entries(chapters).map(([chapter, texts]) => ({
      title: chapter,
      scenes: texts.map((text, i) => ({ title: `Scène ${i + 1}`, text })),
    })),
  };
}

/** A screenplay in one scene. */
export function script(text: string, title = 'Le Pont'): Manuscript {
  return manuscriptOf({ Scénario: [text] }, title);
}

/** Each page as "kind|text" rows; dual rows as "dual|left lines / right lines". */
export function pageRows(page: Page): string[] {
  return page.rows.map((row) =>
    row.type === 'line'
      ? `${row.line.kind}|${row.line.plain}`
      : `dual|${row.left.map((l) => l.plain).join(' ¶ ')} / ${row.right.map((l) => l.plain).join(' ¶ ')}`,
  );
}

/** Every page of a layout as rows. */
export function layoutRows(layout: ScreenplayLayout): string[][] {
  return layout.pages.map(pageRows);
}

/** The first code of what `run` throws, or null when it does not. */
export function codeOf(run: () => unknown): string | null {
  try {
    run();
    return null;
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
}

/** `n` short lines of action in one block. */
export function actionLines(n: number, prefix = 'Action'): string {
  return Array.from({ length: n }, (_, i) => `${prefix} line ${i + 1}`).join('\n');
}

const WORDS = (
  'le pont la rivière une lumière passe sous les arbres elle attend il court vers la berge ' +
  'Inès regarde l’eau « Attends » dit-il le bac grince contre le câble nuit froide encore'
).split(' ');

/**
 * A screenplay of `scenes` scenes in one text, the same for a seed: headings
 * with scene numbers, action of every length, dialogue with parentheticals,
 * now and then a speech longer than a page, dual dialogue and transitions.
 */
export function longScreenplay(scenes: number, random: () => number): string {
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const words = (n: number) => Array.from({ length: n }, () => pick(WORDS)).join(' ');
  const sentence = (n: number) => {
    const s = words(n);
    return s[0].toUpperCase() + s.slice(1) + pick(['.', '.', ' !', ' ?', '…']);
  };
  const out: string[] = [];
  for (let s = 1; s <= scenes; s++) {
    out.push(`${pick(['INT.', 'EXT.'])} ${words(2).toUpperCase()} - ${pick(['JOUR', 'NUIT'])} #${s}#`, '');
    const beats = 4 + Math.floor(random() * 6);
    for (let b = 0; b < beats; b++) {
      const r = random();
      if (r < 0.35) {
        out.push(Array.from({ length: 1 + Math.floor(random() * 4) }, () => sentence(6 + Math.floor(random() * 14))).join(' '), '');
      } else if (r < 0.85) {
        const cue = pick(['INÈS', 'SAMI', 'LA PASSEUSE', 'SAMI (V.O.)']);
        const lines = [cue];
        if (random() < 0.3) lines.push('(à voix basse)');
        const long = random() < 0.04;
        const n = long ? 40 : 1 + Math.floor(random() * 4);
        for (let k = 0; k < n; k++) lines.push(long ? `${sentence(5)} ${words(4)}` : sentence(4 + Math.floor(random() * 16)));
        out.push(...lines, '');
        if (random() < 0.1) out.push(`${pick(['INÈS', 'SAMI'])} ^`, sentence(6), '');
      } else if (r < 0.95) {
        out.push(`${words(8)} 😀 ${words(3)} 漢字`, '');
      } else {
        out.push(pick(['CUT TO:', '> FONDU AU NOIR.']), '');
      }
    }
  }
  return out.join('\n');
}
