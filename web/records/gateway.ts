/** The Arweave gateway origin receipts must name: a build setting. */
declare const __MIRL_ARWEAVE_GATEWAY__: string | undefined;

/** The origin a build without the setting uses, as the host's own default. */
export const DEFAULT_GATEWAY = 'https://arweave.net';

/** The configured gateway origin (https, no trailing slash). */
export function configuredGateway(): string {
  return typeof __MIRL_ARWEAVE_GATEWAY__ === 'string' ? __MIRL_ARWEAVE_GATEWAY__ : DEFAULT_GATEWAY;
}
