/** The choice of client, made once when the workspace starts. */
import { isPackaged, nativeAssistanceBridge, pageScope, type PageScope } from '../host';
import { AssistanceClient } from './client';
import { absentTransport, nativeTransport } from './native-transport';
import { webTransport, type AssistanceTransport } from './transport';

/**
 * Inside the desktop host: its relay when it offers assistance, else a client that answers that
 * no assistance is offered. Otherwise the serving origin.
 */
export function chooseTransport(scope: PageScope = pageScope()): AssistanceTransport {
  if (!isPackaged(scope)) return webTransport();
  const bridge = nativeAssistanceBridge(scope);
  return bridge ? nativeTransport(bridge) : absentTransport();
}

/** A client on the transport this page uses. */
export function createAssistanceClient(scope: PageScope = pageScope()): AssistanceClient {
  return new AssistanceClient(chooseTransport(scope));
}
