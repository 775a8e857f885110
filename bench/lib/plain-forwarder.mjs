// The plainest relay a benchmark can stand beside ours: Node ws forwarding every binary frame to
// the other connections of its path, with no limits and no checks.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { WEB_SOURCES } from '../../tests/e2e/lib/paths.mjs';

const { WebSocketServer } = createRequire(join(WEB_SOURCES, 'package.json'))('ws');

/** Starts the forwarder on loopback; answers its address (path "/raw") and a close. */
export async function plainForwarder() {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0, maxPayload: 4 << 20 });
  await new Promise((resolve) => server.once('listening', resolve));
  const rooms = new Map();
  server.on('connection', (socket, request) => {
    const room = rooms.get(request.url) ?? new Set();
    rooms.set(request.url, room);
    room.add(socket);
    socket.on('message', (data, binary) => {
      if (binary) for (const other of room) if (other !== socket) other.send(data);
    });
    socket.on('close', () => room.delete(socket));
  });
  return { address: `ws://127.0.0.1:${server.address().port}/raw`, close: () => server.close() };
}
