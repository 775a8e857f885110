import { exportFail, DocumentExportCode } from '../errors';
import { ExportLimit } from '../limits';
import { LineBudget, widthOf, type PrintedLine } from './lines';
import type { PrintedParagraph, Unit } from './units';

/** One row of a page: a line, or the two columns of dual dialogue side by side. */
export type Row = { type: 'line'; line: PrintedLine } | { type: 'dual'; left: PrintedLine[]; right: PrintedLine[] };

/** A page of the reading copy and the lines it takes. */
export interface Page {
  rows: Row[];
  used: number;
}

const PAGE = ExportLimit.pageLines;
const SENTENCE_END = /[.!?…](?:\s*["'”’»)])?\s*$/u;
const CONTINUED = /\(CONT[’']D\)$/iu;
const CONTINUED_SUFFIX = ' (CONT’D)';
const SUFFIX_CELLS = 9;

const blankLine = (): PrintedLine => ({ kind: 'blank', html: '', plain: '', cells: 0 });
const moreLine = (): PrintedLine => ({ kind: 'character more', html: '(MORE)', plain: '(MORE)', cells: 6 });

/** Lines an action run keeps with what comes before it: all when fewer than 4, else 2. */
const actionKeep = (lines: number) => (lines < 4 ? lines : 2);

function cueCount(side: readonly PrintedLine[]): number {
  let n = 0;
  while (n < side.length && side[n].kind === 'character') n++;
  return n;
}

/** A dialogue's least first part: its cue lines, the parentheticals after them and 2 more lines. */
function dialogueMinimum(sides: readonly PrintedLine[][]): number {
  let most = 0;
  for (const side of sides) {
    let n = cueCount(side);
    while (n < side.length && side[n].kind === 'parenthetical') n++;
    most = Math.max(most, Math.min(side.length, n + 2));
  }
  return most;
}

function actionRun(paragraphs: readonly PrintedParagraph[], from: number): { lines: PrintedLine[]; next: number } {
  const lines: PrintedLine[] = [];
  let i = from;
  while (i < paragraphs.length && paragraphs[i].kind === 'action') lines.push(...paragraphs[i++].lines);
  return { lines, next: i };
}

class Pager {
  readonly pages: Page[] = [{ rows: [], used: 0 }];

  constructor(private readonly budget: LineBudget) {}

  private get page(): Page {
    return this.pages[this.pages.length - 1];
  }

  get free(): number {
    return PAGE - this.page.used;
  }

  get empty(): boolean {
    return this.page.used === 0;
  }

  // Never leaves an empty page behind: a break at the top of a page changes nothing.
  newPage(): void {
    if (!this.empty) this.pages.push({ rows: [], used: 0 });
  }

  place(line: PrintedLine): void {
    this.page.rows.push({ type: 'line', line });
    this.page.used++;
  }

  placeSides(sides: readonly PrintedLine[][]): void {
    if (sides.length === 1) {
      for (const line of sides[0]) this.place(line);
      return;
    }
    this.page.rows.push({ type: 'dual', left: sides[0], right: sides[1] });
    this.page.used += Math.max(sides[0].length, sides[1].length);
  }

  blank(): void {
    this.budget.take(1);
    if (!this.empty && this.free > 0) this.place(blankLine());
  }

  action(lines: readonly PrintedLine[]): void {
    let i = 0;
    while (i < lines.length) {
      const a = lines.length - i;
      if (a > this.free && (this.free < 2 || a < 4)) this.newPage();
      let n = Math.min(a, this.free);
      if (a - n === 1) n -= 1;
      for (let k = 0; k < n; k++) this.place(lines[i + k]);
      i += n;
    }
  }

  single(lines: readonly PrintedLine[]): void {
    for (const line of lines) {
      if (this.free === 0) this.newPage();
      this.place(line);
    }
  }

  headings(lines: readonly PrintedLine[], requirement: number): void {
    if (requirement > this.free) this.newPage();
    for (const line of lines) this.place(line);
  }

  dialogue(unit: Extract<Unit, { type: 'dialogue' }>): void {
    const sides = unit.sides.map((lines) => ({ lines, cues: cueCount(lines), width: widthOf('character', unit.sides.length > 1) }));
    for (const s of sides) if (s.cues < 1 || s.cues > ExportLimit.cueLines) exportFail(DocumentExportCode.limit);
    const longest = Math.max(...sides.map((s) => s.lines.length));
    if (longest <= PAGE) {
      if (longest > this.free) this.newPage();
      this.placeSides(sides.map((s) => s.lines));
      return;
    }
    if (!(unit.kept && dialogueMinimum(unit.sides) <= this.free)) this.newPage();
    for (;;) {
      const free = this.free;
      let done = true;
      const taken = sides.map((side) => {
        if (side.lines.length <= free) {
          const all = side.lines;
          side.lines = [];
          return all;
        }
        done = false;
        const cut = this.cut(side.lines, side.cues, free);
        this.budget.take(1);
        const cue = this.repeatedCue(side.lines.slice(0, side.cues), side.width);
        const part = [...side.lines.slice(0, cut), moreLine()];
        side.lines = [...cue, ...side.lines.slice(cut)];
        side.cues = cue.length;
        return part;
      });
      this.placeSides(taken);
      if (done) return;
      this.newPage();
    }
  }

  /** Where a side too long for `free` lines is cut, before its "(MORE)". */
  private cut(lines: readonly PrintedLine[], cues: number, free: number): number {
    const back = (c: number) => {
      while (c > 0 && lines[c - 1].kind === 'parenthetical') c--;
      return c;
    };
    let cut = back(free - 1);
    // Prefer the end of a sentence, looking back no further than half the part.
    for (let k = cut; k >= Math.ceil(cut / 2) && k > 0; k--) {
      if (lines[k - 1].kind === 'dialogue' && SENTENCE_END.test(lines[k - 1].plain)) {
        cut = k;
        break;
      }
    }
    cut = back(cut);
    if (cut < cues + 1 || lines[cut - 1].kind === 'parenthetical') exportFail(DocumentExportCode.limit);
    return cut;
  }

  private repeatedCue(cue: readonly PrintedLine[], width: number): PrintedLine[] {
    const last = cue[cue.length - 1];
    let lines: PrintedLine[];
    if (CONTINUED.test(last.plain.trimEnd())) {
      lines = cue.slice();
    } else if (last.cells + SUFFIX_CELLS <= width) {
      lines = [
        ...cue.slice(0, -1),
        { ...last, html: last.html + CONTINUED_SUFFIX, plain: last.plain + CONTINUED_SUFFIX, cells: last.cells + SUFFIX_CELLS },
      ];
    } else {
      lines = [...cue, { kind: 'character', html: '(CONT’D)', plain: '(CONT’D)', cells: 8 }];
    }
    this.budget.take(lines.length);
    return lines;
  }
}

/** What the next unit asks to keep with headings that end their own unit, or null. */
function nextMinimum(unit: Unit, before: number): number | null {
  if (unit.type === 'dialogue') {
    const whole = Math.max(...unit.sides.map((s) => s.length));
    return before + whole <= PAGE ? whole : dialogueMinimum(unit.sides);
  }
  if (unit.type === 'lines') {
    const first = unit.paragraphs[0];
    return first.kind === 'action' ? actionKeep(actionRun(unit.paragraphs, 0).lines.length) : 1;
  }
  return null;
}

/**
 * Lays the units out on pages of 54 lines with the keep and cut rules of a
 * screenplay. `MIRL_EXPORT_LIMIT` for what no page can hold. An empty last
 * page is dropped; a script without lines has no page.
 */
export function paginate(units: Unit[], budget: LineBudget): Page[] {
  const pager = new Pager(budget);
  for (let u = 0; u < units.length; u++) {
    const unit = units[u];
    if (unit.type === 'blank') pager.blank();
    else if (unit.type === 'break') pager.newPage();
    else if (unit.type === 'dialogue') pager.dialogue(unit);
    else {
      const paragraphs = unit.paragraphs;
      let p = 0;
      while (p < paragraphs.length) {
        const kind = paragraphs[p].kind;
        if (kind === 'action') {
          const run = actionRun(paragraphs, p);
          pager.action(run.lines);
          p = run.next;
        } else if (kind === 'heading') {
          const lines: PrintedLine[] = [];
          while (p < paragraphs.length && paragraphs[p].kind === 'heading') lines.push(...paragraphs[p++].lines);
          let requirement = lines.length;
          if (p < paragraphs.length) {
            requirement += paragraphs[p].kind === 'action' ? actionKeep(actionRun(paragraphs, p).lines.length) : 1;
            if (requirement > PAGE) exportFail(DocumentExportCode.limit);
          } else {
            if (requirement > PAGE) exportFail(DocumentExportCode.limit);
            let j = u + 1;
            while (j < units.length && units[j].type === 'blank' && j - u <= 3) j++;
            const next = units[j];
            const blanks = j - u - 1;
            const need = next && blanks <= 2 ? nextMinimum(next, lines.length + blanks) : null;
            if (need !== null && lines.length + blanks + need <= PAGE) {
              requirement = lines.length + blanks + need;
              (next as { kept: boolean }).kept = true;
            }
          }
          pager.headings(lines, requirement);
        } else {
          pager.single(paragraphs[p++].lines);
        }
      }
    }
  }
  const pages = pager.pages;
  if (pages[pages.length - 1].used === 0) pages.pop();
  return pages;
}
