/** Sending a request: once at a time, aborted by its withdrawal, its reply validated into the proposal. */
import type { Connector } from './connector';
import { AssistanceCode, refuse } from './errors';
import type { Proposal } from './request-record';
import type { AssistanceRequest } from './request';

// The requests being sent: a second sending of the same one is refused.
const sending = new WeakSet<AssistanceRequest>();

/**
 * Sends `request` to `model` and answers its validated proposal. Refuses a withdrawn request
 * (`MIRL_ASSISTANCE_REVOKED`), one that already has a proposal (`MIRL_INVALID_PROPOSAL`), a model
 * not offered (`MIRL_ASSISTANCE_MODEL_UNAVAILABLE`) and a request already being sent
 * (`MIRL_ASSISTANCE_BUSY`). Withdrawing the request or aborting `signal` ends it with
 * `MIRL_ASSISTANCE_REVOKED`.
 */
export async function sendRequest(request: AssistanceRequest, connector: Connector, model: string, signal: AbortSignal): Promise<Proposal> {
  if (!request.available) refuse(AssistanceCode.revoked);
  if (request.proposal) refuse(AssistanceCode.invalidProposal);
  if (!connector.models.some((m) => m.id === model)) refuse(AssistanceCode.modelUnavailable);
  if (sending.has(request)) refuse(AssistanceCode.busy);
  sending.add(request);
  const controller = new AbortController();
  const abort = () => controller.abort();
  signal.addEventListener('abort', abort, { once: true });
  const stop = request.subscribe(() => {
    if (!request.available) abort();
  });
  try {
    if (signal.aborted) abort();
    const reply = await connector.propose(request.request, model, controller.signal);
    if (controller.signal.aborted || !request.available) refuse(AssistanceCode.revoked);
    return request.receive(reply);
  } finally {
    stop();
    signal.removeEventListener('abort', abort);
    sending.delete(request);
  }
}
