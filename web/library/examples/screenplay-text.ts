/** Text of the bundled screenplay example work. */
export const EXAMPLE_TEXT = '';
