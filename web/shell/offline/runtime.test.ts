import { rejection } from '../../testing';
import { OfflineCode } from './codes';
import { ShellRuntime } from './runtime';
import { answeringWorker, fakePage, FakeWorker } from './testing/fakes';
import type { ShellPlatform } from './platform';

const ID = 'c'.repeat(64);
const READY = { type: 'SHELL_READY', ready: true, id: ID };
const settle = () => new Promise((r) => setTimeout(r, 0));

function runtimeOn(page: ReturnType<typeof fakePage>) {
  return new ShellRuntime(page.platform as unknown as ShellPlatform);
}

async function started(reply: unknown = READY) {
  const page = fakePage();
  const worker = answeringWorker(reply);
  page.registration.active = worker;
  page.state.controller = worker;
  const runtime = runtimeOn(page);
  await runtime.start();
  return { page, runtime, worker };
}

afterEach(() => {
  delete (globalThis as { __MIRL_PACKAGED_RELEASE__?: unknown }).__MIRL_PACKAGED_RELEASE__;
});

describe('shell runtime', () => {
  test('packaged: ready at once, no worker registered, no opening update', async () => {
    (globalThis as { __MIRL_PACKAGED_RELEASE__?: unknown }).__MIRL_PACKAGED_RELEASE__ = ID;
    const page = fakePage();
    page.registration.waiting = new FakeWorker();
    const runtime = runtimeOn(page);
    expect(await runtime.applyOpeningUpdate()).toBe(false);
    await runtime.start();
    expect(runtime.offline).toBe('ready');
    expect(runtime.packaged).toBe(true);
    expect(page.state.registered).toBe(0);
    expect(page.registration.waiting.posted).toEqual([]);
  });

  test.each<[string, unknown]>([
    ['a complete cache', READY],
    ['an incomplete cache', { ...READY, ready: false }],
    ['a malformed id', { ...READY, id: 'x' }],
    ['another kind of reply', { type: 'OTHER' }],
  ])('readiness after %s', async (name, reply) => {
    const { runtime } = await started(reply);
    expect(runtime.offline).toBe(name === 'a complete cache' ? 'ready' : 'unavailable');
  });

  test('a worker that never answers makes the shell unavailable after 3 seconds', async () => {
    const page = fakePage();
    const worker = answeringWorker(undefined);
    page.registration.active = worker;
    page.state.controller = worker;
    const runtime = runtimeOn(page);
    const start = runtime.start();
    await settle();
    expect(runtime.offline).toBe('preparing');
    page.advance(2_999);
    await settle();
    expect(runtime.offline).toBe('preparing');
    page.advance(1);
    await start;
    expect(runtime.offline).toBe('unavailable');
  });

  test.each<[string, Parameters<typeof fakePage>[0], boolean]>([
    ['no worker support', { worker: false }, false],
    ['no secure context', { secure: false }, false],
    ['a refused registration', {}, true],
  ])('%s makes the shell unavailable', async (_, options, refuse) => {
    const page = fakePage(options);
    page.state.registerFails = refuse;
    const runtime = runtimeOn(page);
    await runtime.start();
    expect(runtime.offline).toBe('unavailable');
  });

  test('the first worker: installed, then activated and in control, makes the shell ready; a redundant one with none active makes it unavailable', async () => {
    const page = fakePage();
    const first = answeringWorker(READY, 'installing');
    page.registration.installing = first;
    const runtime = runtimeOn(page);
    await runtime.start();
    expect(runtime.offline).toBe('preparing');
    page.takeControl(first);
    first.become('activated');
    // Readiness waits on more than one turn of the loop on a loaded machine.
    await vi.waitFor(() => expect(runtime.offline).toBe('ready'));

    const other = fakePage();
    const broken = new FakeWorker();
    other.registration.installing = broken;
    const second = runtimeOn(other);
    await second.start();
    broken.become('redundant');
    expect(second.offline).toBe('unavailable');
  });

  test('an update found later is followed until it waits', async () => {
    const { page, runtime } = await started();
    const next = new FakeWorker();
    page.registration.found(next);
    page.registration.installing = null;
    page.registration.waiting = next;
    next.become('installed');
    expect(runtime.updateAvailable).toBe(true);
  });

  test('update checks reach the browser at most once a minute, and only when they can matter', async () => {
    const { page, runtime } = await started();
    const reg = page.registration;
    await runtime.checkUpdates();
    expect(reg.updates).toBe(0); // registering counted as the first check
    page.advance(60_000); // the interval's own check
    await settle();
    expect(reg.updates).toBe(1);
    page.state.visible = false;
    page.advance(60_000);
    await settle();
    expect(reg.updates).toBe(1);
    page.state.visible = true;
    page.state.online = false;
    await runtime.checkUpdates();
    expect(reg.updates).toBe(1);
    page.state.online = true;
    page.becomeVisible();
    await settle();
    expect(reg.updates).toBe(2);
    page.advance(59_999);
    page.becomeVisible();
    await settle();
    expect(reg.updates).toBe(2);
    reg.waiting = new FakeWorker();
    page.advance(1); // the interval's check, with an update already waiting
    await runtime.checkUpdates();
    expect(reg.updates).toBe(2);
  });

  test('one update check at a time', async () => {
    const { page, runtime } = await started();
    let finish!: () => void;
    page.registration.update = () => new Promise<void>((r) => (finish = () => r()));
    page.advance(60_000);
    expect(runtime.checkingUpdates).toBe(true);
    const time = runtime.lastUpdateCheck;
    page.advance(60_000);
    expect(runtime.lastUpdateCheck).toBe(time);
    finish();
    await settle();
    expect(runtime.checkingUpdates).toBe(false);
  });

  test('activation: refused without a waiting worker or while one runs; complete on the controller change', async () => {
    const { page, runtime } = await started();
    expect(await rejection(runtime.activateUpdate())).toBe(OfflineCode.noWaitingUpdate);
    const next = new FakeWorker();
    next.state = 'installed';
    page.registration.waiting = next;
    const applying = runtime.activateUpdate();
    expect(runtime.applying).toBe(true);
    expect(next.posted).toEqual(['ACTIVATE_UPDATE']);
    expect(await rejection(runtime.activateUpdate())).toBe(OfflineCode.noWaitingUpdate);
    page.takeControl(next);
    await applying;
    expect(runtime.applying).toBe(true); // the caller reloads
  });

  test('a waiting worker that does not take over times out after 8 seconds and leaves the page as it was', async () => {
    const { page, runtime } = await started();
    page.registration.waiting = new FakeWorker();
    let told = 0;
    runtime.subscribe(() => told++);
    const applying = rejection(runtime.activateUpdate());
    page.advance(7_999);
    await settle();
    expect(runtime.applying).toBe(true);
    page.advance(1);
    expect(await applying).toBe(OfflineCode.updateTimeout);
    expect(runtime.applying).toBe(false);
    expect(told).toBe(2);
  });

  test('the opening update: taken when a worker waits, false otherwise or on any failure', async () => {
    const page = fakePage();
    const runtime = runtimeOn(page);
    expect(await runtime.applyOpeningUpdate()).toBe(false);
    const next = new FakeWorker();
    page.registration.waiting = next;
    next.onPost = () => page.takeControl(next);
    expect(await runtime.applyOpeningUpdate()).toBe(true);

    const stuck = fakePage();
    stuck.registration.waiting = new FakeWorker();
    const other = runtimeOn(stuck);
    const answer = other.applyOpeningUpdate();
    await settle();
    stuck.advance(8_000);
    expect(await answer).toBe(false);
  });

  test('the install prompt is held, shown once, and cleared when the app is installed', async () => {
    const { page, runtime } = await started();
    expect(await rejection(runtime.install())).toBe(OfflineCode.installPromptUnavailable);
    let shown = 0;
    const event = Object.assign(new Event('beforeinstallprompt', { cancelable: true }), {
      prompt: async () => void shown++,
      userChoice: Promise.resolve({ outcome: 'accepted' }),
    });
    page.fire('beforeinstallprompt', event);
    expect(event.defaultPrevented).toBe(true);
    expect(runtime.canInstall).toBe(true);
    await runtime.install();
    expect(shown).toBe(1);
    expect(runtime.canInstall).toBe(false);
    page.fire('beforeinstallprompt', event);
    page.fire('appinstalled', new Event('appinstalled'));
    expect(runtime.canInstall).toBe(false);
  });
});
