// What the assistance end-to-end tests share: the model's replies of the provider stand-in,
// and the passage they review.

/** The scene the tests write: a first line, and the passage to review on the second. */
export const SCENE = 'Le silence tombe sur la rive.\nElle marche vers le lac, lentement, sans se retourner.';
/** The three changes the stand-in proposes, in the order of the passage. */
export const CHANGES = [
  ['marche', 'avance'],
  ['lac', 'rivage'],
  ['lentement', 'sans hâte'],
];
/** The scene once the first and third changes are kept. */
export const KEPT_FIRST_AND_THIRD = 'Le silence tombe sur la rive.\nElle avance vers le lac, sans hâte, sans se retourner.';

/**
 * The stand-in model: "OK" to the connection check; to a proposal request, a valid reply with one
 * observation and the three changes on the writable part it was sent.
 */
export function proposalReply(request) {
  if (request.input === 'Réponds uniquement OK') return 'OK';
  const input = JSON.parse(request.input);
  const part = input.parts.find((p) => p.writable) ?? input.parts[0];
  const edits = [];
  if (part.writable) {
    for (const [word, replacement] of CHANGES) {
      const from = part.text.indexOf(word);
      if (from >= 0) edits.push({ partId: part.id, from, to: from + word.length, replacement });
    }
  }
  edits.sort((a, b) => a.from - b.from);
  const text = input.language === 'en' ? 'The pace slows on purpose; keep it.' : 'Le rythme ralentit à dessein ; gardez-le.';
  return JSON.stringify({ requestId: input.requestId, observations: [{ kind: 'style', partId: part.id, text }], edits });
}
