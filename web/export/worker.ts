/** What the export worker needs, and nothing of the page. */
export { buildExport } from './build';
export type { ExportReply, ExportRequest } from './types';
