export { buildDocx } from './build';
export { manuscriptBody, WordBody } from './body';
export { HEADER_FOOTER_DISTANCE, wordLayoutValues } from './layout';
export type { WordLayoutValues } from './layout';
