/** The connector: model calls of a signed-in connection, offered only while models are. */
import type { AssistanceClient } from './client';
import { AssistanceCode, isRevoked, refuse } from './errors';
import { inputRecord, PROPOSAL_INSTRUCTIONS, VERIFY_INPUT, VERIFY_INSTRUCTIONS, VERIFY_REPLY } from './instructions';
import { AssistanceLimit } from './limits';
import type { AssistanceModel, ConnectionRecord } from './records';
import type { AssistanceRequestRecord } from './request-record';

/** The provider's name as the panel shows it. */
export const PROVIDER = 'ChatGPT';

/** Model calls of one connection. */
export interface Connector {
  readonly provider: typeof PROVIDER;
  readonly account: string;
  readonly models: readonly AssistanceModel[];
  /** One inference: the reply's text. */
  complete(model: string, instructions: string, input: string, signal: AbortSignal): Promise<string>;
  /** The connection check: the reply must be exactly "OK" (`MIRL_ASSISTANCE_CONNECTION_FAILED`). */
  verifyConnection(model: string, signal: AbortSignal): Promise<void>;
  /** Sends a request's input record with the proposal instructions; answers the parsed reply. */
  propose(request: AssistanceRequestRecord, model: string, signal: AbortSignal): Promise<unknown>;
}

/**
 * The connector of `record`, or null when the phase is not "connected", no session token is known
 * or no model is offered. `onFailure` hears every failed inference other than a withdrawal.
 */
export function createConnector(client: AssistanceClient, record: ConnectionRecord | null, onFailure: () => void): Connector | null {
  if (!record || record.phase !== 'connected' || client.csrf === null || record.models.length === 0) return null;
  const models = record.models;

  const complete = async (model: string, instructions: string, input: string, signal: AbortSignal): Promise<string> => {
    if (signal.aborted) refuse(AssistanceCode.revoked);
    if (!models.some((m) => m.id === model)) refuse(AssistanceCode.modelUnavailable);
    if (instructions.length > AssistanceLimit.instructions || input.length > AssistanceLimit.input) refuse(AssistanceCode.limit);
    try {
      return await client.infer(model, instructions, input, signal);
    } catch (error) {
      if (signal.aborted) refuse(AssistanceCode.revoked);
      if (!isRevoked(error)) onFailure();
      throw error;
    }
  };

  return Object.freeze({
    provider: PROVIDER,
    account: record.account,
    models,
    complete,
    async verifyConnection(model: string, signal: AbortSignal) {
      const reply = await complete(model, VERIFY_INSTRUCTIONS, VERIFY_INPUT, signal);
      if (reply !== VERIFY_REPLY) refuse(AssistanceCode.connectionFailed);
    },
    async propose(request: AssistanceRequestRecord, model: string, signal: AbortSignal) {
      const text = await complete(model, PROPOSAL_INSTRUCTIONS, inputRecord(request), signal);
      if (text.length > AssistanceLimit.replyText) refuse(AssistanceCode.limit);
      try {
        return JSON.parse(text) as unknown;
      } catch {
        return refuse(AssistanceCode.invalidProposal);
      }
    },
  });
}
