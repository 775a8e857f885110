/** Search worker: answers each match request with the matches or a refusal. */
import { findMatches } from '../search/find-matches';

self.addEventListener('message', (event: MessageEvent) => {
  let reply;
  try {
    reply = findMatches(event.data);
  } catch {
    reply = { error: true };
  }
  (self as unknown as Worker).postMessage(reply);
});
