import { afterEach, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { addScene, initializeWork, readWorkView, renameScene, toMarkdown } from '../model';
import { below, pick, prng } from '../testing';
import { Writer } from '../writer';
import { createChannel } from './channel';
import { SyncSession } from './session';
import { eventually, memoryJournal, nodeSocket, RelayStandIn } from './test-helpers';

interface Device {
  writer: Writer;
  journal: ReturnType<typeof memoryJournal>;
  session: SyncSession;
}

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

/** One random author action on a device's work, through the model or the scene text. */
function edit(random: () => number, doc: Y.Doc, step: number): void {
  const view = readWorkView(doc);
  const active = view.scenes.filter((s) => !s.trashed);
  const scene = pick(random, active);
  const text = scene.text;
  switch (below(random, 10)) {
    case 0:
      addScene(doc, pick(random, view.chapters), `Scène ${step}`);
      break;
    case 1:
      renameScene(doc, scene.id, `Titre ${step}`);
      break;
    case 2:
    case 3:
      // Nothing to delete yet: type instead.
      if (text.length === 0) text.insert(0, `mot${step} `);
      else {
        const at = below(random, text.length);
        text.delete(at, Math.min(text.length - at, 1 + below(random, 12)));
      }
      break;
    default:
      text.insert(below(random, text.length + 1), `mot${step} `);
  }
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function equalStates(devices: readonly Device[]): Promise<boolean> {
  const [first, ...rest] = devices.map((d) => d.writer.doc);
  const vector = Y.encodeStateVector(first);
  const markdown = toMarkdown(readWorkView(first));
  return rest.every((doc) => {
    const other = Y.encodeStateVector(doc);
    return other.length === vector.length && other.every((b, i) => b === vector[i]) && toMarkdown(readWorkView(doc)) === markdown;
  });
}

describe('sync convergence', () => {
  it.each([1, 2, 3])('three devices converge after random edits, disconnections and relay restarts (seed %i)', async (seed) => {
    const random = prng(seed);
    const relay = await RelayStandIn.start();
    cleanups.push(() => relay.stop());
    const channel = createChannel();
    const options = { socket: nodeSocket, pollMs: 150, reconnectMs: 40 };

    const devices: Device[] = [];
    let bootstrap: Uint8Array | undefined;
    for (let n = 0; n < 3; n++) {
      const journal = memoryJournal(bootstrap ? [bootstrap] : []);
      // The first device writes the work; the others start from the state it handed them.
      const writer = await Writer.open(journal, (doc) => initializeWork(doc, 'Le phare', 'Chapitre I', 'Première scène'));
      bootstrap ??= Y.encodeStateAsUpdate(writer.doc);
      const session = await SyncSession.start(writer, channel, relay.address, options);
      cleanups.push(() => writer.close(), () => session.close());
      devices.push({ writer, journal, session });
    }

    for (let step = 0; step < 80; step++) {
      const roll = random();
      if (roll < 0.06) relay.dropOne(random);
      else if (roll < 0.08) await relay.restart();
      else edit(random, pick(random, devices).writer.doc, step);
      await sleep(below(random, 15));
    }

    await eventually(() => equalStates(devices), 20_000, 'equal states');
    for (const device of devices) await device.session.settle();
    expect(await equalStates(devices)).toBe(true);

    // Every journal replays to the same document: nothing saved was lost on any device.
    const live = devices[0].writer.doc;
    for (const device of devices) {
      const reloaded = await Writer.open(memoryJournal(device.journal.updates), () => {
        throw new Error('The journal should not be empty.');
      });
      expect(Y.encodeStateVector(reloaded.doc)).toEqual(Y.encodeStateVector(live));
      expect(toMarkdown(readWorkView(reloaded.doc))).toBe(toMarkdown(readWorkView(live)));
      reloaded.close();
    }
    await eventually(() => devices.every((d) => d.session.state === 'converged'), 10_000, 'every session converged');
  }, 60_000);
});
