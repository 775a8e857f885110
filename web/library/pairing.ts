/** Sharing the active work by invitation, dropping or renewing its channel, and joining a shared work. */
import type { CatalogEntry } from '../storage';
import { createChannel, formatInvitation, parseInvitation, SyncError, type Channel } from '../sync';
import { activate } from './activation';
import { startContinuity, stopContinuity } from './continuity';
import type { LibraryCore } from './core';
import { withoutErasing } from './entries';
import { LibraryCode } from './errors';
import { settled } from './projection';

/** How long a join waits for a device that holds the work, and for each step of the transfer. */
export const PAIRING_PEER_TIMEOUT_MS = 15_000;

function requireRelay(core: LibraryCore): string {
  if (core.relay === null) throw new Error(LibraryCode.pairingRelayUnavailable);
  return core.relay;
}

/**
 * Gives the active entry a new channel, or none: the session stops first and the entry is
 * written between two settles; any failure starts the session again and is passed on.
 */
export async function replaceChannel(core: LibraryCore, channel: Channel | null): Promise<void> {
  try {
    await settled(core);
    await stopContinuity(core);
    await settled(core);
    core.assertOpen();
    const entry = core.activeEntry;
    if (!entry) throw new Error(LibraryCode.bookNotFound);
    const { channel: _old, ...rest } = withoutErasing(entry);
    const next: CatalogEntry = channel ? { ...rest, channel } : rest;
    await core.catalog.put(next);
    core.remember(next);
    core.syncError = null;
    core.emit();
  } catch (error) {
    if (!core.closed) void startContinuity(core);
    throw error;
  }
}

/**
 * The invitation of the active work: its channel's, made on first use or when a new group is
 * asked for; the relay session runs afterwards. Asking again gives the same text.
 */
export async function enableSync(core: LibraryCore, newGroup: boolean): Promise<string> {
  requireRelay(core);
  await settled(core);
  if (!core.activeEntry?.channel || newGroup) await replaceChannel(core, createChannel());
  if (!core.continuity) await startContinuity(core);
  const channel = core.activeEntry?.channel;
  if (!channel) throw new Error(LibraryCode.bookNotFound);
  return formatInvitation(channel);
}

/** Drops the active work's channel: it stays on this device, unshared; the others keep theirs. */
export function disconnectSync(core: LibraryCore): Promise<void> {
  return replaceChannel(core, null);
}

/**
 * Joins the work of an invitation and opens it. A work already here under the same room opens
 * without any exchange (its key must be the invitation's); otherwise the work is received from a
 * device that holds it and added as a new linked work. Answers the entry id.
 */
export async function joinWork(core: LibraryCore, invitation: string): Promise<string> {
  const relay = requireRelay(core);
  await settled(core);
  const channel = parseInvitation(invitation);
  const held = core.books.find((b) => !b.erasing && b.channel?.room === channel.room);
  if (held) {
    if (held.channel!.key !== channel.key) throw new Error(SyncError.invalidInvitation);
    let entry = held;
    if (entry.archived) {
      entry = { ...withoutErasing(entry), archived: false };
      await core.catalog.put(entry);
      core.remember(entry);
    }
    if (entry.id !== core.activeId) await activate(core, entry);
    return entry.id;
  }
  const controller = new AbortController();
  core.pairingController = controller;
  core.emit();
  let received;
  try {
    received = await core.receive(channel, relay, PAIRING_PEER_TIMEOUT_MS, { signal: controller.signal });
  } finally {
    if (core.pairingController === controller) core.pairingController = null;
    core.emit();
  }
  core.assertOpen();
  const entry: CatalogEntry = {
    id: crypto.randomUUID(),
    title: received.title,
    createdAt: Date.now(),
    archived: false,
    legacy: false,
    ready: false,
    initial: null,
    channel,
    bootstrap: received.bootstrap,
  };
  await core.catalog.put(entry);
  core.remember(entry);
  await activate(core, entry);
  return entry.id;
}

/** Ends a join that waits for the work; nothing else. */
export function cancelPairing(core: LibraryCore): void {
  core.pairingController?.abort();
}
