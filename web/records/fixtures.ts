// Test material for receipts: transactions signed by a real Arweave key, offline, through the library.
import { createHash } from 'node:crypto';
import imported from 'arweave';
import { DEFAULT_GATEWAY } from './gateway';

type ArweaveClass = typeof imported;
const Arweave: ArweaveClass = (imported as unknown as { default?: ArweaveClass }).default?.init ? (imported as unknown as { default: ArweaveClass }).default : imported;
/** An offline client: host, port and protocol given, no request ever made. */
export const client = Arweave.init({ host: 'arweave.net', port: 443, protocol: 'https' });

/** One signing key for a whole test file (RSA 4096 takes a moment to make). */
export type Wallet = Awaited<ReturnType<typeof client.wallets.generate>>;
export const newWallet = (): Promise<Wallet> => client.wallets.generate();

/** A signed format-2 data transaction for `data`, as a receipt carries it. */
export async function signedTransaction(wallet: Wallet, data: Uint8Array, reward = '1000'): Promise<Record<string, unknown>> {
  const tx = await client.createTransaction({ data, last_tx: '', reward }, wallet);
  await client.transactions.sign(tx, wallet);
  return {
    format: 2,
    last_tx: tx.last_tx,
    owner: tx.owner,
    tags: [],
    target: '',
    quantity: '0',
    data_size: tx.data_size,
    data_root: tx.data_root,
    reward: tx.reward,
    id: tx.id,
    signature: tx.signature,
  };
}

const sha = (bytes: Uint8Array) => createHash('sha256').update(bytes).digest('hex');

/** A receipt object for an archive and optionally a seal, every transaction signed by `wallet`. */
export async function receiptFor(wallet: Wallet, archive: Uint8Array, seal?: Uint8Array): Promise<Record<string, unknown>> {
  const files: Record<string, unknown>[] = [
    { kind: 'archive', sha256: sha(archive), bytes: archive.length, transaction: await signedTransaction(wallet, archive), attempted: true, observation: { state: 'pending' } },
  ];
  if (seal) files.push({ kind: 'seal', sha256: sha(seal), bytes: seal.length, transaction: await signedTransaction(wallet, seal, '20'), attempted: false });
  return { version: 1, network: 'arweave', evidence: 'gateway-observation', gateway: DEFAULT_GATEWAY, ceilingWinston: '5000', minimumConfirmations: 10, files };
}

/** UTF-8 JSON of a receipt. */
export const receiptBytes = (receipt: unknown): Uint8Array => new TextEncoder().encode(JSON.stringify(receipt));
