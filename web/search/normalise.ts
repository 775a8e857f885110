/**
 * The comparison form of text: compatibility decomposition, then, unless the
 * search is case-sensitive, lower case with the final sigma as an ordinary sigma.
 */

const FINAL_SIGMA = /\u03c2/g;

/** Normalises a query or one cluster of text. */
export function normaliseText(text: string, caseSensitive: boolean): string {
  const decomposed = text.normalize('NFKD');
  if (caseSensitive) return decomposed;
  const lower = decomposed.toLowerCase();
  return lower.includes('\u03c2') ? lower.replace(FINAL_SIGMA, '\u03c3') : lower;
}

const CACHE_LIMIT = 4096;

/**
 * A normaliser of clusters that remembers recent answers: prose repeats the
 * same few accented letters, and a map lookup is cheaper than `normalize`.
 */
export function clusterNormaliser(caseSensitive: boolean): (cluster: string) => string {
  const cache = new Map<string, string>();
  return (cluster) => {
    let form = cache.get(cluster);
    if (form === undefined) {
      form = normaliseText(cluster, caseSensitive);
      if (cache.size >= CACHE_LIMIT) cache.clear();
      cache.set(cluster, form);
    }
    return form;
  };
}
