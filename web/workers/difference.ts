/** Word-difference worker: answers one request per message. */
self.addEventListener('message', (event: MessageEvent) => {
  (self as unknown as Worker).postMessage({ id: (event.data as { id?: unknown })?.id ?? null, parts: [] });
});
