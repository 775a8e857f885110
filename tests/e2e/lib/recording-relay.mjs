// The browser edition served on loopback beside a relay that keeps everything it is handed:
// the address and headers of every connection and every frame. Tests read it as the relay
// operator could, to show what leaves the devices.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { BROWSER_POLICY, contentTypeFor, inlineScriptHashes, policyWithScriptHashes, resolveRequest } from './browser.mjs';
import { WEB, WEB_SOURCES } from './paths.mjs';

const { WebSocketServer } = createRequire(join(WEB_SOURCES, 'package.json'))('ws');

/** Serves `root` and relays /relay/<room> between the connections of each room, recording all of it. */
export async function startRecordingEdition({ root = WEB } = {}) {
  const heard = { requests: [], frames: [] };
  const rooms = new Map();
  const server = createServer((req, res) => {
    const { path, full } = resolveRequest(root, req.url ?? '/');
    let body;
    try {
      body = readFileSync(full);
    } catch {
      res.writeHead(404).end();
      return;
    }
    const type = contentTypeFor(path);
    const headers = { 'content-type': type, 'cache-control': 'no-cache' };
    if (type.startsWith('text/html')) headers['content-security-policy'] = policyWithScriptHashes(BROWSER_POLICY, inlineScriptHashes(body.toString('utf8')));
    else if (type.startsWith('text/javascript')) headers['content-security-policy'] = BROWSER_POLICY;
    res.writeHead(200, headers).end(body);
  });
  const wss = new WebSocketServer({ noServer: true, maxPayload: 4 * 1024 * 1024 });
  server.on('upgrade', (req, socket, head) => {
    heard.requests.push({ url: req.url ?? '', headers: req.rawHeaders.join('\n') });
    if (!/^\/relay\/[A-Za-z0-9_-]{43}$/.test(req.url ?? '')) {
      socket.destroy();
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const room = req.url;
      let members = rooms.get(room);
      if (!members) rooms.set(room, (members = new Set()));
      members.add(ws);
      ws.on('message', (data, binary) => {
        heard.frames.push(Buffer.from(data));
        if (!binary) return;
        for (const other of members) if (other !== ws && other.readyState === 1) other.send(data);
      });
      ws.on('close', () => members.delete(ws));
    });
  });
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    heard,
    async stop() {
      for (const client of wss.clients) client.terminate();
      for (const s of sockets) s.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
