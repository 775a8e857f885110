export { crc32 } from './crc32';
export { readZipDirectory } from './zip';
export type { ZipPart } from './zip';
export { inflateRaw } from './inflate';
export { readWordParts, WordPartName } from './word-parts';
export type { WordParts } from './word-parts';
export { answerWordRequest, checkWordReply } from './worker-protocol';
export type { WordPartsReply } from './worker-protocol';
