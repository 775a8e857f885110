export { saveFile, exportRoute } from './save';
export type { SaveData } from './save';
export { transferFile } from './transfer';
export { downloadBlob } from './download';
export { ExportCode, type ExportCodeValue } from './errors';
export {
  EXPORT_CHUNK_BYTES,
  EXPORT_EXTENSIONS,
  MAX_EXPORT_BYTES,
  isExportFileName,
  isExportMediaType,
  isExportSize,
} from './rules';
