// Helpers of tests in every project; `./node` holds the ones that need Node.
export { below, pick, prng } from './random';
export { fuzz, fuzzIterations, fuzzSeed, mutate } from './fuzz';
export { deferred, rejection, type Deferred } from './promises';
