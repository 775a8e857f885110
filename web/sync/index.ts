export { roomAddress, validateRelayAddress } from './address';
export { decodeBase64Url, encodeBase64Url } from './base64url';
export { createChannel, validateChannel, type Channel } from './channel';
export { sleep, systemClock, type SyncClock, type TimerHandle } from './clock';
export { openChannelCipher, type ChannelCipher } from './envelope';
export { hasCode, SyncError, type SyncErrorCode } from './errors';
export { ENVELOPE_FORMAT, SessionLimit, SYNC_DOMAIN, SyncLimit } from './limits';
export {
  isSyncUuid,
  partCount,
  partLength,
  validateSyncMessage,
  type AckMessage,
  type HelloMessage,
  type PairingStep,
  type PresenceMessage,
  type SyncMessage,
  type UpdateMessage,
  type UpdatePartMessage,
} from './messages';
export { PartCollector, splitUpdate, type Now } from './parts';
export { noPresence, type PresenceFactory, type PresenceSend, type SessionPresence } from './presence';
export { SyncSession, type SyncSessionOptions, type SyncWriter } from './session';
export { documentDigest, takeSnapshot, type SyncSnapshot } from './snapshot';
export { platformSocket, SOCKET_OPEN, type SocketFactory, type SyncSocket } from './socket';
export type { SessionState, SyncState } from './states';
export { SyncStateButton, SyncStateSection } from './sync-state';
export { syncTexts, type SyncTexts } from './texts';
