// Loopback listeners of the tests: counting the connections a page must never make.
import { createServer } from 'node:net';

/** A TCP listener on 127.0.0.1 that counts and drops every connection; `url` names it. */
export async function connectionCounter() {
  let count = 0;
  const server = createServer((socket) => {
    count += 1;
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, count: () => count, close: () => new Promise((resolve) => server.close(resolve)) };
}
