import { describe, expect, it, vi } from 'vitest';
import { AssistanceClient } from './client';
import { ConnectionController, type ConnectionOptions } from './connection-controller';
import { BARE_AUTHORIZATION_URL } from './records';
import { fakeHost, type FakeHost } from './testing';

function controllerOn(host: FakeHost, over: Partial<ConnectionOptions> = {}) {
  const win = new EventTarget();
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
  const navigate = vi.fn();
  const controller = new ConnectionController({
    client: new AssistanceClient(host.transport),
    saved: async () => undefined,
    navigate,
    window: win as unknown as Window,
    document: doc as unknown as Document,
    ...over,
  });
  return { controller, navigate, win, doc };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the connection controller', () => {
  it('offers a connector and the first model once connected, and checks the chosen model', async () => {
    const host = fakeHost();
    const { controller } = controllerOn(host);
    await controller.start();
    const s = controller.state;
    expect(s.phase).toBe('connected');
    expect(s.connector?.account).toBe('autrice@example.test');
    expect(s.model).toBe('large');
    await controller.verify();
    expect(controller.state.verification).toBe('connected');
    controller.chooseModel('small');
    expect(controller.state.verification).toBe('idle');
    host.reply = () => 'Bonjour';
    await controller.verify();
    expect(controller.state.verification).toBe('failed');
  });

  it('shows a return from the sign-in to a disconnected account as failed', async () => {
    const host = fakeHost('web', { phase: 'disconnected' });
    const { controller } = controllerOn(host, { returning: true });
    await controller.start();
    expect(controller.state.failed).toBe(true);
    expect(controller.state.connector).toBeNull();
  });

  it('signs in on the web by going to the full authorization address once the work is saved', async () => {
    const host = fakeHost('web', { phase: 'disconnected', retention: 'available' });
    const { controller, navigate } = controllerOn(host);
    await controller.start();
    await controller.connect(true);
    expect(navigate).toHaveBeenCalledWith(`${BARE_AUTHORIZATION_URL}?state=s&code_challenge=c`);
    expect(host.calls.find((c) => c.action === 'connect')?.body).toBe('{"remember":true}');
  });

  it('does not sign in while the work cannot be saved, and asks "remember" only where it is offered', async () => {
    const host = fakeHost('web', { phase: 'disconnected', retention: 'unavailable' });
    let saved = false;
    const { controller, navigate } = controllerOn(host, {
      saved: async () => {
        if (!saved) throw new Error('MIRL_WORK_NOT_SAVED');
      },
    });
    await controller.start();
    await controller.connect(true);
    expect(controller.state.failed).toBe(true);
    expect(host.calls.some((c) => c.action === 'connect')).toBe(false);
    saved = true;
    await controller.connect(true);
    expect(host.calls.find((c) => c.action === 'connect')?.body).toBe('{}');
    expect(navigate).toHaveBeenCalledTimes(1);
  });

  it('signs in through the desktop host and refreshes when the window comes back, once approved', async () => {
    const host = fakeHost('native', { phase: 'disconnected' });
    const { controller, win } = controllerOn(host);
    await controller.start();
    const signingIn = controller.connect(false);
    expect(controller.state.signingIn).toBe(true);
    // A second press while the first runs is ignored.
    await controller.connect(false);
    await signingIn;
    expect(host.opened).toHaveLength(1);
    expect(controller.state.phase).toBe('authorizing');
    host.approve();
    win.dispatchEvent(new Event('focus'));
    await settle();
    await settle();
    expect(controller.state.phase).toBe('connected');
    expect(controller.state.connector).not.toBeNull();
    expect(host.calls.filter((c) => c.action === 'connect')).toHaveLength(1);
  });

  it('after signing out fails, says the removal is unconfirmed and offers no model until a retry finds the account disconnected', async () => {
    const host = fakeHost('native');
    const { controller } = controllerOn(host);
    await controller.start();
    host.statuses.disconnect = 500;
    await controller.disconnect();
    expect(controller.state.revocationUnconfirmed).toBe(true);
    expect(controller.state.connector).toBeNull();
    expect(controller.state.phase).toBe('connected');
    delete host.statuses.disconnect;
    await controller.retry();
    expect(controller.state.failed).toBe(true);
    expect(controller.state.revocationUnconfirmed).toBe(true);
    host.account.phase = 'disconnected';
    await controller.retry();
    expect(controller.state.failed).toBe(false);
    expect(controller.state.revocationUnconfirmed).toBe(false);
    expect(host.calls.filter((c) => c.recover).length).toBe(2);
  });

  it('treats a missing assistance host as no connection, and a retry that finds none as failed', async () => {
    const host = fakeHost('native');
    host.absent = true;
    const { controller } = controllerOn(host);
    await controller.start();
    expect(controller.state.record).toBeNull();
    await controller.retry();
    expect(controller.state.failed).toBe(true);
  });

  it('chooses another account, then reads the record again', async () => {
    const host = fakeHost('web', {
      profiles: [
        { id: 'a', label: 'Autrice', phase: 'connected' },
        { id: 'b', label: 'Atelier', phase: 'disconnected' },
      ],
      profileId: 'a',
    });
    const { controller } = controllerOn(host);
    await controller.start();
    await controller.selectAccount('b');
    expect(host.calls.find((c) => c.action === 'select')?.body).toBe('{"profileId":"b"}');
    expect(controller.state.profileId).toBe('b');
  });
});
