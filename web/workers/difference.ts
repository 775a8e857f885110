/** Comparison worker: answers each comparison request with its parts or a refusal. */
import { compareTexts } from '../compare/compare-texts';

self.addEventListener('message', (event: MessageEvent) => {
  let reply;
  try {
    reply = compareTexts(event.data);
  } catch {
    reply = { error: true };
  }
  (self as unknown as Worker).postMessage(reply);
});
