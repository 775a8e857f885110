/** The five actions of the assistance contract and their HTTP form. */
import { AssistanceLimit } from './limits';

/** An action's name. */
export type ActionName = 'connection' | 'connect' | 'disconnect' | 'infer' | 'select';

/** One action's method, path and the size limit of its successful answer. */
export interface ActionForm {
  readonly name: ActionName;
  readonly method: 'GET' | 'POST';
  readonly path: string;
  /** Bytes of a successful answer's body. */
  readonly answerLimit: number;
}

const form = (name: ActionName, method: 'GET' | 'POST', answerLimit: number): ActionForm =>
  Object.freeze({ name, method, path: `/assistance/${name}`, answerLimit });

/** Every action by name. */
export const ACTIONS: Readonly<Record<ActionName, ActionForm>> = Object.freeze({
  connection: form('connection', 'GET', AssistanceLimit.answer),
  connect: form('connect', 'POST', AssistanceLimit.answer),
  disconnect: form('disconnect', 'POST', AssistanceLimit.answer),
  infer: form('infer', 'POST', AssistanceLimit.inferAnswer),
  select: form('select', 'POST', AssistanceLimit.answer),
});

/** The action served at `path`, or null. */
export function actionAt(path: unknown): ActionForm | null {
  for (const action of Object.values(ACTIONS)) if (action.path === path) return action;
  return null;
}

/** "application/json", alone or followed by a UTF-8 charset, in any letter case. */
export const JSON_CONTENT_TYPE = /^application\/json(; ?charset=utf-8)?$/i;
