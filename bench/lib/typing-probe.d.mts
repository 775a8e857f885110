/** The body of an async page function of `args = [count, every, warmup]`: typing timed per key. */
export const TYPING_PROBE: string;
/** The body of an async page function that fills the active scene with 200,000 characters. */
export const FILL_SCENE: string;
/** The body of an async page function of `args = [count, every, warmup]`: frames of a bare editable element. */
export const BARE_PROBE: string;
