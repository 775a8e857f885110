/** Import worker: reads the parts of one Word file, replies once. */
import { answerWordRequest } from '../import/zip';

self.addEventListener(
  'message',
  (event: MessageEvent) => {
    void answerWordRequest(event.data).then((reply) => (self as unknown as Worker).postMessage(reply));
  },
  { once: true },
);
