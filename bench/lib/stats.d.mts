/** The middle sample (the upper one of an even count). */
export function median(samples: readonly number[]): number;
/** The sample below which `p` percent of the samples fall. */
export function percentile(samples: readonly number[], p: number): number;
/** Milliseconds with the given number of decimals. */
export function ms(value: number, digits?: number): string;
