/**
 * Yjs as the front end resolves it, for scripts outside web/ (benchmarks, page scripts of
 * end-to-end tests): a second copy of Yjs in one bundle breaks its type checks.
 */
export * as Y from 'yjs';
