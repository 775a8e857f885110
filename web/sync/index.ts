export { roomAddress, validateRelayAddress } from './address';
export { decodeBase64Url, encodeBase64Url } from './base64url';
export { createChannel, validateChannel, type Channel } from './channel';
export { sleep, systemClock, type SyncClock, type TimerHandle } from './clock';
export { openChannelCipher, type ChannelCipher } from './envelope';
export { hasCode, isAbort, PAIRING_CANCELLED, pairingCancelled, SyncError, type SyncErrorCode } from './errors';
export { formatInvitation, INVITATION_LENGTH, INVITATION_PREFIX, parseInvitation } from './invitation';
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
export { PairingLimit, receiveWork, type ReceivedWork, type ReceiveOptions } from './receive';
export type { Participant, PresenceFactory, PresenceSend, SessionPresence } from './presence';
export { PresenceShare, presenceShare } from './presence-share';
export {
  clientHex,
  displayedName,
  encodePresenceEntry,
  isRelativePosition,
  PRESENCE_PALETTE,
  presenceColours,
  PresenceLimit,
  presenceName,
  readPresenceUpdate,
  type PresenceEntry,
  type PresenceState,
} from './presence-state';
export { SyncSession, type SyncSessionOptions, type SyncWriter } from './session';
export { documentDigest, takeSnapshot, type SyncSnapshot } from './snapshot';
export { platformSocket, SOCKET_OPEN, type SocketFactory, type SyncSocket } from './socket';
export type { SessionState, SyncState } from './states';
export { SyncStateButton, SyncStateSection } from './sync-state';
export { CollaborationPanel } from './collaboration-panel';
export { JoinPanel } from './join-panel';
export { SeparatePanel } from './separate-panel';
export { ExchangeExplanation, pairingFailureText, SyncPanel } from './sync-panel';
export { PresenceSection } from './presence-section';
export { usePresenceName } from './presence-name';
export { clearInvitationQr, drawInvitationQr, QR_QUIET_ZONE } from './invitation-qr';
export { InvitationQr } from './invitation-qr-view';
export { oneInvitation, platformQr, QR_IMAGE_TYPES, QrImageLimit, qrReadingAvailable, readInvitationImage, type DecodedImage, type QrPlatform } from './qr-reading';
export { panelTexts, type PanelTexts } from './panel-texts';
export { useAction } from './use-action';
export { syncTexts, type SyncTexts } from './texts';
