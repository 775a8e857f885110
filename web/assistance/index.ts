// Writing assistance in the front end: the contract's client, the connection, requests and their review.
export { ACTIONS, actionAt, JSON_CONTENT_TYPE, type ActionForm, type ActionName } from './actions';
export { discardBody, readAnswer, readBoundedText, readIgnoredAnswer } from './answers';
export { AssistancePanel, type AssistancePanelProps } from './assistance-panel';
export { chooseTransport, createAssistanceClient } from './choose-client';
export { AssistanceClient, type ConnectOptions } from './client';
export { ConnectionController, type ConnectionOptions, type ConnectionState, type Verification } from './connection-controller';
export { ConnectionSection, type ConnectionSectionProps } from './connection-section';
export { createConnector, PROVIDER, type Connector } from './connector';
export { AssistanceCode, assistanceCode, isRevoked, type AssistanceCodeValue } from './errors';
export { afterLanguageChange, initialForm, withTask, type FormState } from './form-state';
export { useConnection, useRequestChanges } from './hooks';
export { inputRecord, PROPOSAL_INSTRUCTIONS, VERIFY_INPUT, VERIFY_INSTRUCTIONS, VERIFY_REPLY } from './instructions';
export { AssistanceLimit } from './limits';
export { absentTransport, checkNativeRequest, nativeAnswer, nativeTransport, type NativeRequest } from './native-transport';
export { prepareRequest, type EditorSelection, type PrepareRefusal } from './prepare';
export { readProposal } from './proposal';
export { ProposalReview, type ProposalReviewProps } from './proposal-review';
export {
  AUTHORIZATION_HOST,
  AUTHORIZATION_PATH,
  BARE_AUTHORIZATION_URL,
  readAuthorizationRecord,
  readConnectionRecord,
  readInferenceRecord,
  type AssistanceModel,
  type AssistanceProfile,
  type ConnectionRecord,
  type Phase,
  type Retention,
} from './records';
export { AssistanceRequest, type AssistanceWriter, type RequestInput, type Selection, type Target } from './request';
export { RequestForm, type RequestFormProps } from './request-form';
export { RequestPreview, type RequestPreviewProps } from './request-preview';
export type { AssistanceRequestRecord, Observation, ObservationKind, Proposal, ProposalEdit, RequestPart, Task } from './request-record';
export { textAfterEdits } from './review-text';
export { sendRequest } from './send';
export { instructionAfterLanguageChange, isTask, TASK_TEXTS, TASKS } from './tasks';
export { ASSISTANCE_TEXTS, assistanceTexts, type AssistanceTexts } from './texts';
export { isLabel, isModelId, isProfileId, isRequestId, isSessionToken, isTextOf, utf8Length } from './text-rules';
export { requestInit, webTransport, type AssistanceTransport, type CallOptions } from './transport';
