/**
 * One assistance request: the disclosed record built from the open work, the proposal it receives,
 * and the application of the kept edits. It is only valid for the exact text it was made from: any
 * change of the work withdraws it.
 */
import type * as Y from 'yjs';
import { isWellFormed, type Language } from '../base';
import type { WorkView } from '../model';
import { graphemeBoundaries, type EditResult, type ProposedEdit } from '../writer';
import { AssistanceCode, refuse } from './errors';
import { AssistanceLimit } from './limits';
import { readProposal } from './proposal';
import type { AssistanceRequestRecord, Proposal, RequestPart, Task } from './request-record';
import { isTask } from './tasks';

/** What a request uses of the Writer. */
export interface AssistanceWriter {
  readonly doc: Y.Doc;
  readonly changeId: number;
  readonly closed: boolean;
  readonly work: WorkView;
  subscribe(listener: () => void): () => void;
  applyProposedEdits(edits: readonly ProposedEdit[], expectedRevision: number, label: string, stillValid?: () => boolean): Promise<EditResult>;
}

/** A chosen slice of a scene. */
export interface Selection {
  readonly sceneId: string;
  readonly from: number;
  readonly to: number;
  /** Whether edits may target it. */
  readonly writable: boolean;
}

/** What a request is made from. */
export interface RequestInput {
  readonly task: Task;
  readonly language: Language;
  readonly instruction: string;
  readonly selections: readonly Selection[];
  /** Ids of the reference cards to disclose whole, read-only. */
  readonly cards: readonly string[];
  /** For a follow-up: the instruction and the proposal it refines. */
  readonly previous?: { readonly instruction: string; readonly response: Proposal };
}

/** Where a writable part sits in its scene. */
export interface Target {
  readonly sceneId: string;
  /** The slice's start in the scene text. */
  readonly start: number;
  /** The slice's text. */
  readonly text: string;
}

const invalid = (): never => refuse(AssistanceCode.invalid);

function isInstruction(value: unknown): value is string {
  return typeof value === 'string' && value.length <= AssistanceLimit.instruction && value.trim() !== '' && isWellFormed(value);
}

/** The parts and targets of `input` read from the current work; the checks of a request's limits. */
function buildParts(work: WorkView, input: RequestInput): { parts: RequestPart[]; targets: Map<string, Target> } {
  const { selections, cards } = input;
  if (!isTask(input.task) || (input.language !== 'fr' && input.language !== 'en') || !isInstruction(input.instruction)) invalid();
  if (!Array.isArray(selections) || !Array.isArray(cards) || selections.length > AssistanceLimit.selections || cards.length > AssistanceLimit.cards) invalid();
  if (selections.length + cards.length === 0) invalid();
  const scenes = new Map(work.scenes.filter((s) => !s.trashed).map((s) => [s.id, s]));
  const references = new Map(work.references.filter((r) => !r.archived).map((r) => [r.id, r]));
  const seenScenes = new Set<string>();
  const seenCards = new Set<string>();
  const parts: RequestPart[] = [];
  const targets = new Map<string, Target>();
  let total = input.instruction.length;

  for (const selection of selections) {
    const scene = typeof selection?.sceneId === 'string' ? scenes.get(selection.sceneId) : undefined;
    if (!scene || seenScenes.has(scene.id) || typeof selection.writable !== 'boolean') return invalid();
    seenScenes.add(scene.id);
    const text = scene.text.toString();
    const { from, to } = selection;
    if (!Number.isSafeInteger(from) || !Number.isSafeInteger(to) || from < 0 || to < from || to > text.length || to - from > AssistanceLimit.slice) invalid();
    const boundary = graphemeBoundaries(text);
    if (!boundary(from) || !boundary(to)) invalid();
    const slice = text.slice(from, to);
    const id = `s${parts.length + 1}`;
    parts.push(Object.freeze({ id, kind: 'scene', title: scene.title, chapter: scene.chapterTitle, text: slice, writable: selection.writable }));
    if (selection.writable) targets.set(id, Object.freeze({ sceneId: scene.id, start: from, text: slice }));
    total += slice.length + scene.title.length + scene.chapterTitle.length;
  }
  for (const cardId of cards) {
    const card = typeof cardId === 'string' ? references.get(cardId) : undefined;
    if (!card || seenCards.has(card.id)) return invalid();
    seenCards.add(card.id);
    const text = card.text.toString();
    parts.push(Object.freeze({ id: `r${parts.length + 1}`, kind: card.kind, title: card.title, text, writable: false }));
    total += text.length + card.title.length;
  }
  if (total > AssistanceLimit.context) refuse(AssistanceCode.limit);
  return { parts, targets };
}

/** One request, from the form to the applied or withdrawn proposal. */
export class AssistanceRequest {
  /** The disclosed record, frozen. */
  readonly request: AssistanceRequestRecord;
  /** The Writer's `changeId` when the request was made. */
  readonly revision: number;
  private readonly writer: AssistanceWriter;
  private readonly input: RequestInput;
  private targets: ReadonlyMap<string, Target>;
  private received: Proposal | null = null;
  private receivedFrom: unknown = undefined;
  private isApplying = false;
  private isActive = true;
  private readonly listeners = new Set<() => void>();
  private readonly stopListening: () => void;

  /** Builds the request from the current work; fails with `MIRL_INVALID_ASSISTANCE` or `MIRL_ASSISTANCE_LIMIT`. */
  constructor(writer: AssistanceWriter, input: RequestInput) {
    if (writer.closed) invalid();
    const { parts, targets } = buildParts(writer.work, input);
    this.writer = writer;
    this.revision = writer.changeId;
    this.input = Object.freeze({
      ...input,
      selections: Object.freeze(input.selections.map((s) => Object.freeze({ sceneId: s.sceneId, from: s.from, to: s.to, writable: s.writable }))),
      cards: Object.freeze([...input.cards]),
    });
    this.targets = targets;
    const record: { -readonly [K in keyof AssistanceRequestRecord]: AssistanceRequestRecord[K] } = {
      id: crypto.randomUUID(),
      task: input.task,
      language: input.language,
      instruction: input.instruction,
      parts: Object.freeze(parts),
    };
    if (input.previous) {
      record.previousInstruction = input.previous.instruction;
      record.previousResponse = input.previous.response;
    }
    this.request = Object.freeze(record);
    const check = () => {
      if (writer.closed || writer.changeId !== this.revision) this.revoke();
    };
    const destroyed = () => this.revoke();
    const unsubscribe = writer.subscribe(check);
    writer.doc.on('destroy', destroyed);
    this.stopListening = () => {
      unsubscribe();
      writer.doc.off('destroy', destroyed);
    };
  }

  /** The validated proposal, once received. */
  get proposal(): Proposal | null {
    return this.received;
  }

  /** True while the kept edits are being applied. */
  get applying(): boolean {
    return this.isApplying;
  }

  /** False once withdrawn. */
  get active(): boolean {
    return this.isActive;
  }

  /** Active, on a Writer that is open and unchanged since the request was made. */
  get available(): boolean {
    return this.isActive && !this.writer.closed && this.writer.changeId === this.revision;
  }

  /** What the request was made from (selections and cards), for a follow-up or the review. */
  get sources(): RequestInput {
    return this.input;
  }

  /** Where the writable part `partId` sits in its scene, while the request holds. */
  target(partId: string): Target | undefined {
    return this.targets.get(partId);
  }

  /**
   * Validates the reply into the proposal. The same reply object is accepted again; any other once a
   * proposal exists is `MIRL_INVALID_PROPOSAL`.
   */
  receive(reply: unknown): Proposal {
    if (!this.available || this.isApplying) refuse(AssistanceCode.revoked);
    if (this.received) {
      if (reply === this.receivedFrom) return this.received;
      refuse(AssistanceCode.invalidProposal);
    }
    const proposal = readProposal(this.request, reply);
    this.received = proposal;
    this.receivedFrom = reply;
    this.notify();
    return proposal;
  }

  /**
   * Applies the kept edits (indexes into the proposal's edits; all of them when none are given)
   * through the Writer, which keeps a version labelled `label` first. The request is withdrawn
   * afterwards in every case.
   */
  async accept(label: string, kept?: readonly number[]): Promise<EditResult> {
    const proposal = this.received;
    if (!this.available || this.isApplying || !proposal) refuse(AssistanceCode.revoked);
    const indexes = kept ?? proposal.edits.map((_, i) => i);
    if (!Array.isArray(indexes) || new Set(indexes).size !== indexes.length) invalid();
    for (const i of indexes) if (!Number.isInteger(i) || i < 0 || i >= proposal.edits.length) invalid();
    const sorted = [...indexes].sort((a, b) => a - b);
    const edits: ProposedEdit[] = sorted.map((i) => {
      const edit = proposal.edits[i];
      const target = this.targets.get(edit.partId);
      if (!target) return invalid();
      return {
        sceneId: target.sceneId,
        from: target.start + edit.from,
        to: target.start + edit.to,
        text: target.text.slice(edit.from, edit.to),
        replacement: edit.replacement,
      };
    });
    this.isApplying = true;
    this.notify();
    try {
      return await this.writer.applyProposedEdits(edits, this.revision, label, () => this.isActive && !this.writer.closed && this.writer.changeId === this.revision);
    } finally {
      this.isApplying = false;
      this.revoke();
    }
  }

  /**
   * A new request refining this one: the same task, language, selections and cards (read again
   * from the current text) with `instruction`, carrying this instruction and proposal. This request
   * is withdrawn once the new one exists.
   */
  followUp(instruction: string): AssistanceRequest {
    const proposal = this.received;
    if (!this.available || this.isApplying || !proposal) refuse(AssistanceCode.revoked);
    if (!isInstruction(instruction)) invalid();
    let total = instruction.length + this.request.instruction.length;
    for (const part of this.request.parts) total += part.title.length + (part.chapter?.length ?? 0) + part.text.length;
    for (const o of proposal.observations) total += o.text.length;
    for (const e of proposal.edits) total += e.replacement.length;
    if (total > AssistanceLimit.followUp) refuse(AssistanceCode.limit);
    const next = new AssistanceRequest(this.writer, {
      ...this.input,
      instruction,
      previous: { instruction: this.request.instruction, response: proposal },
    });
    this.revoke();
    return next;
  }

  /** Withdraws the request: drops the proposal and the targets, tells the listeners once. */
  revoke(): void {
    if (!this.isActive) return;
    this.isActive = false;
    this.received = null;
    this.receivedFrom = undefined;
    this.targets = new Map();
    this.stopListening();
    this.notify();
    this.listeners.clear();
  }

  /** Registers a listener of the request's changes; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
