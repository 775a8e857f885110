import * as Y from 'yjs';

// Adding a scene pushes one entry at the end of a list of up to 10000: the
// list as read before, followed by the new entries, is the list now, and
// listing all 10000 entries again costs more than the whole operation. The
// transaction says which entries are new.

/** How many entries and tombstones are looked at before the answer is left to a full listing. */
const BUDGET = 2048;

/**
 * The entries a transaction added to `list`, in list order, when every one
 * of them lies after every entry that was there before it. Null when that is
 * not so, or not found out cheaply; the caller then lists the whole list.
 * Entries removed are not looked for: the caller compares the list's length
 * with the entries it knew plus these. Called from `beforeObserverCalls`,
 * when the transaction's states are final; nothing in the document changes.
 */
export function appendedEntries(tr: Y.Transaction, list: Y.Array<unknown>): unknown[] | null {
  const entryOf = (s: Y.Item | Y.GC | Y.Skip): s is Y.Item => s instanceof Y.Item && s.parent === list && s.parentSub === null;
  let budget = BUDGET;
  const added = new Set<Y.Item>();
  for (const [client, after] of tr.afterState) {
    const before = tr.beforeState.get(client) ?? 0;
    if (after <= before) continue;
    const structs = tr.doc.store.clients.get(client);
    if (!structs) continue;
    for (let i = Y.findIndexSS(structs, before); i < structs.length; i++) {
      if (--budget < 0) return null;
      const s = structs[i];
      if (entryOf(s) && s.countable && !s.deleted) added.add(s);
    }
  }
  if (added.size === 0) return [];
  // From one new entry back over new and deleted ones, then forward to the
  // end: only new entries may be met among those that count.
  let start = added.values().next().value as Y.Item;
  while (start.left !== null && (added.has(start.left) || start.left.deleted)) {
    if (--budget < 0) return null;
    start = start.left;
  }
  const entries: unknown[] = [];
  let met = 0;
  for (let item: Y.Item | null = start; item !== null; item = item.right) {
    if (--budget < 0) return null;
    if (item.deleted || !item.countable) continue;
    if (!added.has(item)) return null;
    met++;
    entries.push(...item.content.getContent());
  }
  return met === added.size ? entries : null;
}
