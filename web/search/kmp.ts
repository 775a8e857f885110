/** The Knuth–Morris–Pratt failure table of a pattern of UTF-16 code units. */
export function failureTable(pattern: string): Int32Array {
  const m = pattern.length;
  const fail = new Int32Array(m);
  let k = 0;
  for (let i = 1; i < m; i++) {
    const c = pattern.charCodeAt(i);
    while (k > 0 && pattern.charCodeAt(k) !== c) k = fail[k - 1];
    if (pattern.charCodeAt(k) === c) k++;
    fail[i] = k;
  }
  return fail;
}
