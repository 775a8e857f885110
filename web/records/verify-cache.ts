/** Signature results kept per Writer, so that listings recomputed after every change verify each entry once. */
import { verifyBytes } from './keys';

const decoder = new TextDecoder();

/** A bounded memory of signature checks: the oldest result goes first. */
export class VerifyCache {
  private readonly results = new Map<string, boolean>();

  constructor(readonly limit: number) {}

  /** The number of results held. */
  get size(): number {
    return this.results.size;
  }

  /** Verifies `signature` over `signed` with `publicKey`, or answers the result kept for that exact text and signature. */
  async verify(publicKey: string, signature: string, signed: Uint8Array): Promise<boolean> {
    // The signed text includes the public key, so text and signature name the check fully.
    const key = `${signature}\u0000${decoder.decode(signed)}`;
    const known = this.results.get(key);
    if (known !== undefined) return known;
    const valid = await verifyBytes(publicKey, signature, signed);
    this.results.set(key, valid);
    while (this.results.size > this.limit) this.results.delete(this.results.keys().next().value as string);
    return valid;
  }

  /** Forgets every result (the Writer closes). */
  clear(): void {
    this.results.clear();
  }
}
