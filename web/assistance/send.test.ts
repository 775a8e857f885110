import { describe, expect, it } from 'vitest';
import { deferred } from '../testing';
import { memoryJournal, whenSaved, writerWith } from '../writer/testing';
import { AssistanceClient } from './client';
import { createConnector } from './connector';
import { AssistanceCode } from './errors';
import { PROPOSAL_INSTRUCTIONS } from './instructions';
import { AssistanceRequest } from './request';
import { sendRequest } from './send';
import { fakeHost } from './testing';

async function setUp() {
  const writer = await writerWith([['Chapitre I', ['Ouverture', 'Suite']]], memoryJournal());
  const [first, second] = writer.work.scenes;
  first.text.insert(0, 'Le lac dort.');
  await whenSaved(writer);
  const host = fakeHost();
  const client = new AssistanceClient(host.transport);
  const failures: number[] = [];
  const connector = createConnector(client, await client.connection(), () => failures.push(1));
  if (!connector) throw new Error('no connector');
  const request = new AssistanceRequest(writer, {
    task: 'language',
    language: 'fr',
    instruction: 'Relis.',
    selections: [{ sceneId: first.id, from: 0, to: 12, writable: true }],
    cards: [],
  });
  return { writer, first, second, host, connector, request, failures };
}

describe('sending a request', () => {
  it('sends the instructions and the input record, and answers the validated proposal', async () => {
    const s = await setUp();
    let seen: { model: string; instructions: string; input: string } | null = null;
    s.host.reply = (r) => {
      seen = r;
      return JSON.stringify({ requestId: s.request.request.id, observations: [], edits: [{ partId: 's1', from: 3, to: 6, replacement: 'étang' }] });
    };
    const proposal = await sendRequest(s.request, s.connector, 'small', new AbortController().signal);
    expect(proposal.edits).toHaveLength(1);
    expect(s.request.proposal).toBe(proposal);
    expect(seen!.model).toBe('small');
    expect(seen!.instructions).toBe(PROPOSAL_INSTRUCTIONS);
    expect(PROPOSAL_INSTRUCTIONS.split('\n')).toHaveLength(8);
    expect(JSON.parse(seen!.input).requestId).toBe(s.request.request.id);
    await expect(sendRequest(s.request, s.connector, 'small', new AbortController().signal)).rejects.toThrow(AssistanceCode.invalidProposal);
  });

  it('is withdrawn by one character typed while the reply is awaited; the late reply is discarded', async () => {
    const s = await setUp();
    const started = deferred<void>();
    const answer = deferred<string>();
    let aborted = false;
    s.host.reply = (_, signal) => {
      signal.addEventListener('abort', () => (aborted = true));
      started.resolve();
      return answer.promise;
    };
    const sending = sendRequest(s.request, s.connector, 'large', new AbortController().signal);
    await started.promise;
    s.second.text.insert(0, 'x');
    await expect(sending).rejects.toThrow(AssistanceCode.revoked);
    expect(aborted).toBe(true);
    answer.resolve(JSON.stringify({ requestId: s.request.request.id, observations: [], edits: [{ partId: 's1', from: 0, to: 2, replacement: 'Un' }] }));
    await new Promise((r) => setTimeout(r, 0));
    expect(s.request.proposal).toBeNull();
    expect(s.first.text.toString()).toBe('Le lac dort.');
    expect(s.failures).toEqual([]);
  });

  it('refuses a second sending of the same request, an unknown model, and a reply that is not JSON', async () => {
    const s = await setUp();
    const answer = deferred<string>();
    s.host.reply = () => answer.promise;
    const first = sendRequest(s.request, s.connector, 'large', new AbortController().signal);
    await expect(sendRequest(s.request, s.connector, 'large', new AbortController().signal)).rejects.toThrow(AssistanceCode.busy);
    await expect(sendRequest(s.request, s.connector, 'other', new AbortController().signal)).rejects.toThrow(AssistanceCode.modelUnavailable);
    answer.resolve('```json\n{}\n```');
    await expect(first).rejects.toThrow(AssistanceCode.invalidProposal);
    expect(s.request.available).toBe(true);
  });

  it('ends at once with a withdrawal when cancelled, and reports other failures to the connection', async () => {
    const s = await setUp();
    s.host.reply = () => new Promise(() => undefined);
    const controller = new AbortController();
    const cancelled = sendRequest(s.request, s.connector, 'large', controller.signal);
    controller.abort();
    await expect(cancelled).rejects.toThrow(AssistanceCode.revoked);
    expect(s.failures).toEqual([]);
    s.host.statuses.infer = 502;
    await expect(sendRequest(s.request, s.connector, 'large', new AbortController().signal)).rejects.toThrow(AssistanceCode.hostUnavailable);
    expect(s.failures).toEqual([1]);
  });

  it('verifies a connection only on exactly "OK"', async () => {
    const s = await setUp();
    await expect(s.connector.verifyConnection('large', new AbortController().signal)).resolves.toBeUndefined();
    s.host.reply = () => 'OK.';
    await expect(s.connector.verifyConnection('large', new AbortController().signal)).rejects.toThrow(AssistanceCode.connectionFailed);
  });
});
