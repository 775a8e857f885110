import { afterEach, expect, test, vi } from 'vitest';
import { CloseHooks } from './closing';

afterEach(() => vi.useRealTimers());

test('closing waits for every hook, gives up on a stalled one at the limit, and forgets removed ones', async () => {
  vi.useFakeTimers();
  const hooks = new CloseHooks();
  const ran: string[] = [];
  hooks.add(async () => void ran.push('copies'));
  hooks.add(() => Promise.reject(new Error('already closed')));
  const drop = hooks.add(async () => void ran.push('removed'));
  drop();
  let ended = false;
  hooks.add(() => new Promise(() => undefined));
  const closing = hooks.run(10_000).then(() => (ended = true));
  await vi.advanceTimersByTimeAsync(9_999);
  expect(ended).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  await closing;
  expect(ran).toEqual(['copies']);
});
