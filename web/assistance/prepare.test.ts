import { describe, expect, it } from 'vitest';
import { memoryJournal, whenSaved, writerWith } from '../writer/testing';
import { initialForm, type FormState } from './form-state';
import { prepareRequest, type EditorSelection } from './prepare';
import { AssistanceRequest } from './request';

describe('preparing a request from the form', async () => {
  const writer = await writerWith([['Chapitre I', ['Ouverture', 'Suite']]], memoryJournal());
  const [first, second] = writer.work.scenes;
  first.text.insert(0, 'Le lac dort.');
  await whenSaved(writer);
  const at = (from: number, to: number, sceneId = first.id, changeId = writer.changeId): EditorSelection => ({ sceneId, from, to, changeId });
  const form = (over: Partial<FormState> = {}): FormState => ({ ...initialForm('fr'), ...over });

  it.each([
    ['a selection in another scene', form({ scope: 'selection' }), at(0, 2, second.id), 'selectPassage'],
    ['no editor selection', form({ scope: 'selection' }), null, 'selectPassage'],
    ['an empty selection for a review', form({ scope: 'selection' }), at(3, 3), 'selectPassage'],
    ['a selection taken at another revision', form({ scope: 'selection' }), at(0, 2, first.id, writer.changeId - 1), 'workChanged'],
    ['an added scene that is the open one', form({ scenes: [first.id] }), null, 'workChanged'],
  ] as const)('handles %s', (_, f, selection, expected) => {
    const result = prepareRequest(writer, first.id, selection, f);
    expect(result).toBe(expected);
  });

  it('takes the selection, or an insertion point for a draft, and adds other scenes whole and read-only', () => {
    const draft = prepareRequest(writer, first.id, at(3, 3), form({ task: 'draft', scope: 'selection', scenes: [second.id] }));
    if (!(draft instanceof AssistanceRequest)) throw new Error(String(draft));
    expect(draft.request.parts.map((p) => [p.id, p.text, p.writable])).toEqual([
      ['s1', '', true],
      ['s2', '', false],
    ]);
    expect(draft.target('s1')).toEqual({ sceneId: first.id, start: 3, text: '' });
    const whole = prepareRequest(writer, first.id, at(3, 3), form({ writable: false }));
    if (!(whole instanceof AssistanceRequest)) throw new Error(String(whole));
    expect(whole.request.parts[0]).toMatchObject({ text: 'Le lac dort.', writable: false });
  });

  it('says the context is too long, for the whole context as for one long scene', () => {
    second.text.insert(0, 'x'.repeat(63_950));
    expect(prepareRequest(writer, first.id, null, form({ scenes: [second.id] }))).toBe('tooLong');
    first.text.insert(0, 'x'.repeat(64_000));
    expect(prepareRequest(writer, first.id, null, form())).toBe('tooLong');
  });
});
