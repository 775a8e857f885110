/** Text of the bundled prose example work. */
export const EXAMPLE_TEXT = '';
