/**
 * The Arweave client library, used offline: transaction signatures and data roots, never a request.
 * Only the recovery reader (and tests) import this file, and never through the folder's index, so
 * the library stays out of the application's bundles.
 */
import imported from 'arweave';
import type { ArweaveTransaction } from './receipt';
import type { ArweaveChecks } from './verify-receipt';

type ArweaveClass = typeof imported;

// The library ships as CommonJS: bundlers and Node hand over its exports object or the class itself.
function arweaveClass(): ArweaveClass {
  const value = imported as unknown as { init?: unknown; default?: { init?: unknown } };
  if (typeof value.init === 'function') return imported;
  if (value.default && typeof value.default.init === 'function') return value.default as unknown as ArweaveClass;
  throw new Error('The Arweave client library is not part of this build.');
}

/** Checks backed by the library. Host, port and protocol are given so it never looks at the page's address. */
export function arweaveChecks(gateway: string): ArweaveChecks {
  const url = new URL(gateway);
  const protocol = url.protocol.replace(':', '');
  const port = url.port ? Number(url.port) : protocol === 'https' ? 443 : 80;
  const client = arweaveClass().init({ host: url.hostname, port, protocol });
  return {
    async verifyTransaction(transaction: ArweaveTransaction) {
      return client.transactions.verify(client.transactions.fromRaw({ ...transaction, tags: [] }));
    },
    async dataRoot(bytes: Uint8Array) {
      const scratch = client.transactions.fromRaw({ format: 2, data_size: String(bytes.length) });
      await scratch.prepareChunks(bytes);
      return scratch.data_root;
    },
  };
}
