// The benchmark work: about 8 M characters of seeded French-like prose in
// 500 chapters of 20 scenes, the same on the page and on disk for the peer.
import { below, pick, prng } from '../testing';

const VOCABULARY = (
  'le la les un une des et ou mais donc car elle il nous vous ils elles sur sous dans avec sans pour par ' +
  'maison jardin rivière lumière matin soir nuit été hiver fenêtre porte chemin village forêt mer ' +
  'regarda marcha écrivit pensa revint partit attendit sourit répondit ferma ouvrit entendit ' +
  'lentement doucement soudain encore toujours jamais déjà presque très trop peu ' +
  'grand petit vieux jeune clair sombre froid chaud calme étrange dernier premier'
).split(' ');

/** The words the benchmark looks for: everywhere, in a few scenes, nowhere. */
export const BENCH_WORDS = { common: 'lumière', rare: 'Ashby', none: 'zéphyrine' } as const;

/** 500 chapters × 20 scenes of about 800 characters each. */
export function benchScenes(): string[][] {
  const random = prng(2026);
  const chapters: string[][] = [];
  for (let c = 0; c < 500; c++) {
    const scenes: string[] = [];
    for (let s = 0; s < 20; s++) {
      let text = '';
      while (text.length < 800) {
        const sentence = Array.from({ length: 6 + below(random, 12) }, () => pick(random, VOCABULARY)).join(' ');
        text += sentence.charAt(0).toUpperCase() + sentence.slice(1) + (random() < 0.15 ? '.\n' : '. ');
      }
      // The rare word: in one scene of a hundred.
      if ((c * 20 + s) % 100 === 37) text = text.slice(0, 400) + ` ${BENCH_WORDS.rare} ` + text.slice(400);
      scenes.push(text);
    }
    chapters.push(scenes);
  }
  return chapters;
}
