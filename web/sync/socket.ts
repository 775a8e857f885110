/** The part of a WebSocket the session uses; the platform's WebSocket and Node's `ws` both fit. */
export interface SyncSocket {
  binaryType: string;
  readonly readyState: number;
  readonly bufferedAmount: number;
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onmessage: ((event: { readonly data: unknown }) => void) | null;
  send(data: Uint8Array<ArrayBuffer>): void;
  close(code?: number, reason?: string): void;
}

/** Opens a connection to a room address. */
export type SocketFactory = (address: string) => SyncSocket;

/** `readyState` of an open socket. */
export const SOCKET_OPEN = 1;

/** The platform's WebSocket. */
export const platformSocket: SocketFactory = (address) => new WebSocket(address) as unknown as SyncSocket;
