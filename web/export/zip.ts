/** A ZIP archive of stored entries, written in one buffer sized in advance. */
import { exportFail, DocumentExportCode } from './errors';
import { crc32 } from './crc32';
import { ExportLimit } from './limits';
import { utf8Length, writeUtf8 } from './utf8';

/** One entry: its name and its text, written as UTF-8. */
export interface ZipPart {
  name: string;
  text: string;
}

const LOCAL_HEADER = 30;
const CENTRAL_HEADER = 46;
const END_RECORD = 22;
// 1980-01-01, the earliest date the format holds: the same input always gives the same bytes.
const DOS_DATE = 33;
const UTF8_NAMES = 0x0800;

/** The archive of `parts` in order; `MIRL_EXPORT_LIMIT` past the output limit. */
export function storedZip(parts: readonly ZipPart[]): Uint8Array {
  const names = parts.map((p) => utf8Length(p.name));
  const sizes = parts.map((p) => utf8Length(p.text));
  let total = END_RECORD;
  for (let i = 0; i < parts.length; i++) total += LOCAL_HEADER + CENTRAL_HEADER + 2 * names[i] + sizes[i];
  if (total > ExportLimit.outputBytes) exportFail(DocumentExportCode.limit);

  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  const offsets: number[] = [];
  const crcs: number[] = [];
  let at = 0;
  for (let i = 0; i < parts.length; i++) {
    offsets.push(at);
    const nameAt = at + LOCAL_HEADER;
    writeUtf8(out, nameAt, parts[i].name);
    const dataAt = nameAt + names[i];
    writeUtf8(out, dataAt, parts[i].text);
    const crc = crc32(out.subarray(dataAt, dataAt + sizes[i]));
    crcs.push(crc);
    view.setUint32(at, 0x04034b50, true);
    view.setUint16(at + 4, 20, true);
    view.setUint16(at + 6, UTF8_NAMES, true);
    view.setUint16(at + 8, 0, true);
    view.setUint16(at + 10, 0, true);
    view.setUint16(at + 12, DOS_DATE, true);
    view.setUint32(at + 14, crc, true);
    view.setUint32(at + 18, sizes[i], true);
    view.setUint32(at + 22, sizes[i], true);
    view.setUint16(at + 26, names[i], true);
    view.setUint16(at + 28, 0, true);
    at = dataAt + sizes[i];
  }
  const directory = at;
  for (let i = 0; i < parts.length; i++) {
    view.setUint32(at, 0x02014b50, true);
    view.setUint16(at + 4, 20, true);
    view.setUint16(at + 6, 20, true);
    view.setUint16(at + 8, UTF8_NAMES, true);
    view.setUint16(at + 10, 0, true);
    view.setUint16(at + 12, 0, true);
    view.setUint16(at + 14, DOS_DATE, true);
    view.setUint32(at + 16, crcs[i], true);
    view.setUint32(at + 20, sizes[i], true);
    view.setUint32(at + 24, sizes[i], true);
    view.setUint16(at + 28, names[i], true);
    // Extra field, comment, disk, internal and external attributes: all zero.
    view.setUint32(at + 42, offsets[i], true);
    writeUtf8(out, at + CENTRAL_HEADER, parts[i].name);
    at += CENTRAL_HEADER + names[i];
  }
  view.setUint32(at, 0x06054b50, true);
  view.setUint16(at + 8, parts.length, true);
  view.setUint16(at + 10, parts.length, true);
  view.setUint32(at + 12, at - directory, true);
  view.setUint32(at + 16, directory, true);
  return out;
}
