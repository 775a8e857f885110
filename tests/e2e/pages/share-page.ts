// Injected into a running page of the app by end-to-end tests: gives the active work a sync
// channel through the real catalog, as pairing would, so that a reload opens it shared.
import { openCatalog } from '../../../web/storage';
import { validateChannel } from '../../../web/sync';

(globalThis as unknown as { mirlShareActiveWork: unknown }).mirlShareActiveWork = async (channel: unknown): Promise<string> => {
  const checked = validateChannel(channel);
  const catalog = await openCatalog();
  try {
    const id = await catalog.active();
    const entry = (await catalog.list()).find((e) => e.id === id);
    if (!entry) throw new Error('No active work.');
    await catalog.put({ ...entry, channel: checked });
    return entry.id;
  } finally {
    catalog.close();
  }
};
