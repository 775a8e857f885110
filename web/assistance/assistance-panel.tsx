/**
 * The `assistance` panel: the connection, then a request from its form through its preview and
 * sending to the review and application of its proposal. Closing the panel withdraws the request.
 */
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useChanges } from '../base';
import type { PanelContext } from '../shell';
import { ConnectionSection } from './connection-section';
import { assistanceCode, AssistanceCode, isRevoked } from './errors';
import { afterLanguageChange, initialForm, withTask, type FormState } from './form-state';
import { useConnection, useRequestChanges } from './hooks';
import { prepareRequest } from './prepare';
import { ProposalReview } from './proposal-review';
import type { AssistanceRequest } from './request';
import { RequestForm } from './request-form';
import { RequestPreview } from './request-preview';
import { sendRequest } from './send';
import { assistanceTexts } from './texts';

type Message = { readonly text: string; readonly alert: boolean };
type Stage = 'form' | 'preview' | 'review';

/** Props of {@link AssistancePanel}. */
export interface AssistancePanelProps {
  readonly ctx: PanelContext;
  /** Drawn instead of the request when the work has no active scene. */
  readonly noScene?: ComponentChildren;
}

/** The assistant panel of the open work. */
export function AssistancePanel(props: AssistancePanelProps) {
  const { ctx } = props;
  const { writer } = ctx;
  const language = ctx.prefs.language;
  const t = assistanceTexts(language);
  const controller = ctx.assistance;
  const connection = useConnection(controller);
  useChanges(writer);

  const [form, setForm] = useState<FormState>(() => initialForm(language));
  const [stage, setStage] = useState<Stage>('form');
  const [request, setRequest] = useState<AssistanceRequest | null>(null);
  const [message, setMessage] = useState<Message | null>(null);
  const [permission, setPermission] = useState(false);
  const [sending, setSending] = useState(false);
  const [status, setStatus] = useState<Message>({ text: t.nothingSent, alert: false });
  const [applying, setApplying] = useState(false);
  const [followUpMessage, setFollowUpMessage] = useState<string | null>(null);
  const [unsaved, setUnsaved] = useState(false);
  const sendAbort = useRef<AbortController | null>(null);
  const requestRef = useRef<AssistanceRequest | null>(null);
  requestRef.current = request;
  const mounted = useRef(true);
  const applyingRef = useRef(false);
  useRequestChanges(request);

  // The form's default instruction follows the interface language.
  const shownLanguage = useRef(language);
  if (shownLanguage.current !== language) {
    const from = shownLanguage.current;
    shownLanguage.current = language;
    const next = afterLanguageChange(form, from, language);
    if (next !== form) setForm(next);
  }

  // Closing the panel (or changing work) clears the request and the answer.
  useEffect(
    () => () => {
      mounted.current = false;
      sendAbort.current?.abort();
      requestRef.current?.revoke();
    },
    [],
  );

  // A withdrawal the panel did not make is a change of the work: back to the form, with why.
  useEffect(() => {
    if (!request) return;
    return request.subscribe(() => {
      if (request.active || !mounted.current || requestRef.current !== request || applyingRef.current) return;
      setRequest(null);
      setStage('form');
      setSending(false);
      setMessage({ text: t.workChanged, alert: true });
    });
  }, [request, t]);

  // "Applied, not yet saved" turns into "saved" once the Writer reports it.
  useEffect(() => {
    if (unsaved && writer.state === 'saved') {
      setUnsaved(false);
      setMessage({ text: t.applied, alert: false });
    }
  });

  // Each step of the request starts at its heading, for the eye and for the keyboard; focus
  // elsewhere (the author typing in the text meanwhile) stays where it is.
  const root = useRef<HTMLDivElement>(null);
  const shownStage = useRef(stage);
  useLayoutEffect(() => {
    if (shownStage.current === stage) return;
    shownStage.current = stage;
    const active = document.activeElement;
    const panel = root.current;
    if (!panel || (active && active !== document.body && !panel.contains(active))) return;
    panel.querySelector<HTMLElement>('.assistance-request .panel-section-title')?.focus();
  }, [stage]);

  const scene = ctx.work.scenes.find((s) => s.id === ctx.sceneId && !s.trashed) ?? null;
  if (!scene) {
    return (
      <div class="assistance-panel">
        <ConnectionSection controller={controller} state={connection} t={t} />
        {props.noScene}
      </div>
    );
  }

  const withdraw = () => {
    sendAbort.current?.abort();
    const current = requestRef.current;
    requestRef.current = null;
    current?.revoke();
    setRequest(null);
  };

  const prepare = () => {
    setMessage(null);
    const prepared = prepareRequest(writer, scene.id, ctx.editorSelection(), form);
    if (typeof prepared === 'string') {
      setMessage({ text: t[prepared], alert: true });
      return;
    }
    withdraw();
    setRequest(prepared);
    setPermission(false);
    setStatus({ text: t.nothingSent, alert: false });
    setStage('preview');
  };

  const connector = connection?.connector ?? null;
  const model = connection?.model ?? null;
  const verified = !!connector && connection?.verification === 'connected' && !!model && connector.models.some((m) => m.id === model);
  const canSend = !!request && request.available && !request.proposal && permission && verified && !sending;

  const send = async () => {
    if (!request || !connector || !model || sending) return;
    // The permission covers one sending.
    setPermission(false);
    const controller = new AbortController();
    sendAbort.current = controller;
    setSending(true);
    setStatus({ text: t.reading, alert: false });
    try {
      await sendRequest(request, connector, model, controller.signal);
      if (!mounted.current || requestRef.current !== request) return;
      setStatus({ text: t.unchanged, alert: false });
      setStage('review');
    } catch (error) {
      if (!mounted.current || requestRef.current !== request) return;
      const code = assistanceCode(error);
      if (!request.available && isRevoked(error)) return;
      if (isRevoked(error)) setStatus({ text: t.sendingCancelled, alert: true });
      // The context limit keeps every input within the inference limits: a limit here is the reply's.
      else if (code === AssistanceCode.invalidProposal || code === AssistanceCode.limit) setStatus({ text: t.unreviewable, alert: true });
      else setStatus({ text: t.requestFailed, alert: true });
    } finally {
      if (sendAbort.current === controller) sendAbort.current = null;
      if (mounted.current) setSending(false);
    }
  };

  const apply = async (kept: readonly number[]) => {
    if (!request || applyingRef.current) return;
    applyingRef.current = true;
    setApplying(true);
    let outcome: Message;
    let pendingSave = false;
    try {
      const result = await request.accept(t.versionLabel, kept);
      pendingSave = !result.saved;
      outcome = result.saved ? { text: t.applied, alert: false } : { text: t.appliedUnsaved, alert: true };
    } catch {
      outcome = { text: t.notApplied, alert: true };
    } finally {
      applyingRef.current = false;
    }
    if (!mounted.current) return;
    setApplying(false);
    setRequest(null);
    setStage('form');
    setUnsaved(pendingSave);
    setMessage(outcome);
  };

  const followUp = (instruction: string) => {
    if (!request) return;
    try {
      const next = request.followUp(instruction);
      setFollowUpMessage(null);
      requestRef.current = next;
      setRequest(next);
      setPermission(false);
      setStatus({ text: t.nothingSent, alert: false });
      setStage('preview');
    } catch {
      setFollowUpMessage(t.followUpFailed);
    }
  };

  let body;
  if (stage === 'preview' && request) {
    body = (
      <RequestPreview
        t={t}
        language={language}
        request={request.request}
        connected={!!connector}
        canSend={canSend}
        permission={permission}
        setPermission={setPermission}
        sending={sending}
        status={status}
        send={() => void send()}
        cancel={() => sendAbort.current?.abort()}
        edit={() => {
          withdraw();
          setStage('form');
          setMessage(null);
        }}
      />
    );
  } else if (stage === 'review' && request?.proposal) {
    body = (
      <ProposalReview
        key={request.request.id}
        t={t}
        language={language}
        request={request}
        proposal={request.proposal}
        apply={(kept) => void apply(kept)}
        followUp={followUp}
        followUpMessage={followUpMessage}
        applying={applying}
      />
    );
  } else {
    body = (
      <RequestForm
        t={t}
        language={language}
        work={ctx.work}
        sceneId={scene.id}
        form={form}
        setForm={(next) => setForm(next)}
        chooseTask={(task) => setForm(withTask(form, task, language))}
        prepare={prepare}
        message={message}
      />
    );
  }

  return (
    <div class="assistance-panel" ref={root}>
      <ConnectionSection controller={controller} state={connection} t={t} />
      <div class="assistance-request">{body}</div>
      <p class="assistance-note assistance-close-note">{t.closeNote}</p>
    </div>
  );
}
