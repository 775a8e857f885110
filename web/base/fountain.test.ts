import { classifyText, type FountainKind } from './fountain';

describe('classifyText', () => {
  const cases: [string, string, FountainKind[]][] = [
    ['cue then dialogue', 'JEAN\nBonjour.', ['character', 'dialogue']],
    ['a lone name is action', 'JEAN', ['action']],
    ['transition in capitals', 'CUT TO:', ['transition']],
    ['transition needs capitals', 'Cut to:', ['action']],
    ['transition must be alone', 'CUT TO:\nLater.', ['character', 'dialogue']],
    ['transition ends exactly in TO:', 'CUT TO: ', ['action']],
    ['centered', '> THE END <', ['centered']],
    ['forced transition', '>FADE OUT', ['transition']],
    ['heading alone', 'INT. KITCHEN - DAY', ['heading']],
    ['heading prefixes in any case', 'int./ext. car\nest. city\nI/E HALL', ['action', 'action', 'action']],
    ['heading prefix, lower case, alone', 'ext. garden', ['heading']],
    ['heading prefix needs a separator', 'INTERIOR', ['action']],
    ['heading in a longer block is a cue', 'INT. KITCHEN - DAY\nJean entre.', ['character', 'dialogue']],
    ['forced heading alone', '.INT. KITCHEN - DAY', ['heading']],
    ['forced heading in a block', '.INT. KITCHEN - DAY\nJean entre.', ['heading', 'action']],
    ['a lone dot is not a heading', '...\nx', ['action', 'action']],
    ['cue with extension', 'MARIE (V.O.)\nJe sais.', ['character', 'dialogue']],
    ['cue with lower-case extension', 'MARIE (cont’d)\nJe sais.', ['character', 'dialogue']],
    ['cue with dual mark', 'MARIE ^\nJe sais.', ['character', 'dialogue']],
    ['parenthetical after cue', 'MARIE\n(whispering)\nViens.', ['character', 'parenthetical', 'dialogue']],
    ['forced action ends dialogue', 'MARIE\nViens.\n!SHOUTING\nEncore.', ['character', 'dialogue', 'action', 'action']],
    ['forced action after cue', 'MARIE\n!SHOUTING', ['character', 'action']],
    ['forced cue in lower case', '@McCoy\nHello.', ['character', 'dialogue']],
    ['forced cue later in a block', 'She turns.\n@ANNA\nHi.', ['action', 'character', 'dialogue']],
    ['capitals later in a block are action', 'She turns.\nANNA\nHi.', ['action', 'action', 'action']],
    ['digits alone are no cue', '1984\nYear.', ['action', 'action']],
    ['page break', '===', ['page']],
    ['synopsis', '== Note', ['synopsis']],
    ['section', '# Act one', ['section']],
    ['section needs white space', '#hashtag', ['action']],
    ['lyric', '~Sur le pont', ['lyric']],
    ['trimmed before matching', '   ===   ', ['page']],
    ['blank line splits a dialogue', 'MARIE\nViens.\n\nEncore.', ['character', 'dialogue', 'action', 'action']],
    ['line of spaces stays in the block', 'MARIE\n  \nViens.', ['character', 'dialogue', 'dialogue']],
    ['notes stay part of their line', 'JEAN [[note]]\nOui.', ['action', 'action']],
    ['scene numbers stay part of the heading', 'INT. HOUSE - DAY #1A#', ['heading']],
  ];
  it.each(cases)('%s', (_name, text, kinds) => {
    expect(classifyText(text)).toEqual(kinds);
  });
});
