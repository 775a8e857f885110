export { below, pick, prng } from './random';
export { fuzz, fuzzIterations, fuzzSeed, mutate } from './fuzz';
