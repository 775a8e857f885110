// Receipts for end-to-end tests: Arweave transactions signed offline by a fresh test key through
// the client library, for the exact files a receipt describes.
import { createHash } from 'node:crypto';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { WEB_SOURCES } from './paths.mjs';

const library = createRequire(join(WEB_SOURCES, 'package.json'))('arweave');
const Arweave = library.default ?? library;
// Host, port and protocol given: the client never looks for a network.
const client = Arweave.init({ host: 'arweave.net', port: 443, protocol: 'https' });
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

async function transaction(wallet, data, reward) {
  const tx = await client.createTransaction({ data, last_tx: '', reward }, wallet);
  await client.transactions.sign(tx, wallet);
  const { format, last_tx, owner, target, quantity, data_size, data_root, id, signature } = tx;
  return { format, last_tx, owner, tags: [], target, quantity, data_size, data_root, reward: tx.reward, id, signature };
}

/** The bytes of a receipt of `archive` and, when given, `seal`, as the reader expects them. */
export async function signedReceipt(archive, seal, gateway = 'https://arweave.net') {
  const wallet = await client.wallets.generate();
  const files = [{ kind: 'archive', sha256: sha256(archive), bytes: archive.length, transaction: await transaction(wallet, archive, '1200'), attempted: true, observation: { state: 'pending' } }];
  if (seal) files.push({ kind: 'seal', sha256: sha256(seal), bytes: seal.length, transaction: await transaction(wallet, seal, '30'), attempted: true, observation: { state: 'unavailable' } });
  const receipt = { version: 1, network: 'arweave', evidence: 'gateway-observation', gateway, ceilingWinston: '5000', minimumConfirmations: 5, files };
  return Buffer.from(JSON.stringify(receipt));
}
