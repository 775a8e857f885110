/** Export worker: builds one file for one request, then the page ends it. */
import { buildExport, type ExportRequest } from '../export/worker';

self.addEventListener('message', (event: MessageEvent) => {
  const reply = buildExport(event.data as ExportRequest);
  // The file's memory moves to the page instead of being copied.
  if ('bytes' in reply) (self as unknown as Worker).postMessage(reply, [reply.bytes.buffer]);
  else (self as unknown as Worker).postMessage(reply);
});
