// The peer for the relay benchmarks: a relay written plainly with Node's ws,
// broadcasting every binary frame to the other sockets of its room.
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'package.json');
const { WebSocketServer } = createRequire(web)('ws');

const port = Number(process.argv[2] ?? 0);
const rooms = new Map();
const wss = new WebSocketServer({ host: '127.0.0.1', port, maxPayload: 2 * 1024 * 1024 + 4096 });
wss.on('connection', (ws, req) => {
  const room = req.url ?? '';
  let members = rooms.get(room);
  if (!members) rooms.set(room, (members = new Set()));
  members.add(ws);
  ws.on('message', (data, isBinary) => {
    if (!isBinary) return ws.close(1003);
    for (const other of members) if (other !== ws && other.readyState === 1) other.send(data, { binary: true });
  });
  ws.on('close', () => {
    members.delete(ws);
    if (members.size === 0) rooms.delete(room);
  });
});
wss.on('listening', () => console.log(`listening on ws://127.0.0.1:${wss.address().port}`));
