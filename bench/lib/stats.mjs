// Summaries of timing samples for the benchmarks.

/** The middle sample (the upper one of an even count). */
export function median(samples) {
  return percentile(samples, 50);
}

/** The sample below which `p` percent of the samples fall. */
export function percentile(samples, p) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/** Milliseconds with the given number of decimals. */
export function ms(value, digits = 2) {
  return `${value.toFixed(digits)} ms`;
}
