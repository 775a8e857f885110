/**
 * Strict JSON reading for everything that reaches the assistance program from
 * outside: the launch descriptor, request bodies, the provider's answers and
 * the remembered accounts. JSON.parse lets a repeated key win silently and
 * nests without bound; this reader refuses both before JSON.parse builds the value.
 */

const WHITE = new Set([0x20, 0x09, 0x0a, 0x0d]);

/** Thrown for any text that is not one strict JSON value. */
export class StrictJsonError extends Error {}

function fail(at) {
  throw new StrictJsonError(`Invalid JSON at ${at}.`);
}

/**
 * Parses `text` as exactly one JSON value (white space around it allowed),
 * refusing duplicate object keys at any depth and nesting deeper than `maxDepth`.
 * @param {string} text
 * @param {{ maxDepth?: number }} [options]
 */
export function parseStrictJson(text, { maxDepth = 64 } = {}) {
  if (typeof text !== 'string') fail(0);
  const n = text.length;
  let i = 0;
  // One entry per open container: a Set of keys for objects, null for arrays.
  const open = [];

  const skip = () => {
    while (i < n && WHITE.has(text.charCodeAt(i))) i++;
  };
  const string = () => {
    const start = i;
    i++; // opening quote
    for (;;) {
      if (i >= n) fail(i);
      const c = text.charCodeAt(i);
      if (c === 0x22) break;
      if (c < 0x20) fail(i);
      if (c === 0x5c) {
        const e = text[i + 1];
        if (e === 'u') {
          if (!/^[0-9a-fA-F]{4}$/.test(text.slice(i + 2, i + 6))) fail(i);
          i += 6;
          continue;
        }
        if (!e || !'"\\/bfnrt'.includes(e)) fail(i);
        i += 2;
        continue;
      }
      i++;
    }
    i++; // closing quote
    return text.slice(start, i);
  };
  const number = () => {
    const m = /^-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/.exec(text.slice(i, i + 400));
    if (!m || m[0].length === 0) fail(i);
    i += m[0].length;
  };
  const literal = (word) => {
    if (text.startsWith(word, i)) i += word.length;
    else fail(i);
  };

  // Iterative, so hostile nesting costs no stack.
  let expectValue = true;
  skip();
  for (;;) {
    if (expectValue) {
      skip();
      const c = text[i];
      if (c === '{' || c === '[') {
        if (open.length >= maxDepth) fail(i);
        open.push(c === '{' ? new Set() : null);
        i++;
        skip();
        if (text[i] === (c === '{' ? '}' : ']')) {
          open.pop();
          i++;
          expectValue = false;
        } else if (c === '{') {
          if (text[i] !== '"') fail(i);
          const key = JSON.parse(string());
          if (open[open.length - 1].has(key)) fail(i);
          open[open.length - 1].add(key);
          skip();
          if (text[i] !== ':') fail(i);
          i++;
          continue;
        }
        continue;
      }
      if (c === '"') string();
      else if (c === 't') literal('true');
      else if (c === 'f') literal('false');
      else if (c === 'n') literal('null');
      else if (c === '-' || (c >= '0' && c <= '9')) number();
      else fail(i);
      expectValue = false;
    }
    skip();
    if (open.length === 0) break;
    const top = open[open.length - 1];
    const c = text[i];
    if (c === ',') {
      i++;
      skip();
      if (top) {
        if (text[i] !== '"') fail(i);
        const key = JSON.parse(string());
        if (top.has(key)) fail(i);
        top.add(key);
        skip();
        if (text[i] !== ':') fail(i);
        i++;
      }
      expectValue = true;
    } else if ((top && c === '}') || (!top && c === ']')) {
      open.pop();
      i++;
    } else {
      fail(i);
    }
  }
  if (i !== n) fail(i);
  return JSON.parse(text);
}

/** Whether a value is a plain JSON object (not null, not an array). */
export function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Whether `value` is an object whose own keys are exactly `keys`, in any order. */
export function hasExactly(value, keys) {
  if (!isObject(value)) return false;
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((k) => Object.hasOwn(value, k));
}
