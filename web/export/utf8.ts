/** UTF-8 sizes and encoding into a buffer sized in advance. */

/** The size of `text` once encoded (a lone surrogate counts as its replacement character). */
export function utf8Length(text: string): number {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) continue;
    if (c < 0x800) {
      bytes += 1;
    } else if (c >= 0xd800 && c <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        // Two units, four bytes.
        bytes += 2;
        i++;
      } else bytes += 2;
    } else bytes += 2;
  }
  return bytes;
}

const encoder = /* @__PURE__ */ new TextEncoder();

/** Writes `text` as UTF-8 at `offset`; answers the bytes written. */
export function writeUtf8(target: Uint8Array, offset: number, text: string): number {
  return encoder.encodeInto(text, target.subarray(offset)).written;
}

/** The UTF-8 bytes of `text`. */
export function encodeUtf8(text: string): Uint8Array {
  return encoder.encode(text);
}
