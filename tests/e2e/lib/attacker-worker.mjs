// One share of the attacker's windows, tried against every target.
import { createDecipheriv } from 'node:crypto';
import { parentPort, workerData } from 'node:worker_threads';

const targets = workerData.targets.map((t) => {
  const body = Buffer.from(t.ciphertext);
  return { iv: Buffer.from(t.iv), data: body.subarray(0, body.length - 16), tag: body.subarray(body.length - 16), aad: Buffer.from(t.aad, 'utf8') };
});
const hits = [];
workerData.keys.forEach((text, index) => {
  const key = Buffer.from(text, 'latin1');
  targets.forEach((t, target) => {
    try {
      const d = createDecipheriv('aes-256-gcm', key, t.iv);
      d.setAAD(t.aad);
      d.setAuthTag(t.tag);
      d.update(t.data);
      d.final();
      hits.push({ index, target });
    } catch {
      // not this window
    }
  });
});
parentPort.postMessage(hits);
