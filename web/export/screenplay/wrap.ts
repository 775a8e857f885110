import { exportFail, DocumentExportCode } from '../errors';
import { ExportLimit } from '../limits';
import { forEachCluster } from './cells';

/** One printed line of a paragraph: a range of its text and the cells it takes. */
export interface LineRange {
  start: number;
  end: number;
  cells: number;
}

/**
 * Cuts `text` into printed lines of at most `width` cells (and 256 clusters):
 * after the line's last white space other than its first cluster, or else
 * before the cluster that does not fit. An empty text is one empty line.
 * `MIRL_EXPORT_LIMIT` as soon as more than `maxLines` lines would be needed.
 */
export function wrapText(text: string, width: number, maxLines = Number.POSITIVE_INFINITY): LineRange[] {
  const lines: LineRange[] = [];
  // The clusters of the current line only: a long paragraph is never held as clusters at once.
  let starts: number[] = [];
  let cells: number[] = [];
  let spaces: boolean[] = [];
  let used = 0;
  forEachCluster(text, (start, w, space) => {
    while (starts.length > 0 && (used + w > width || starts.length >= ExportLimit.lineClusters)) {
      let cut = starts.length;
      for (let j = starts.length - 1; j > 0; j--) {
        if (spaces[j]) {
          cut = j + 1;
          break;
        }
      }
      let lineCells = 0;
      for (let j = 0; j < cut; j++) lineCells += cells[j];
      const end = cut < starts.length ? starts[cut] : start;
      lines.push({ start: starts[0], end, cells: lineCells });
      if (lines.length > maxLines) exportFail(DocumentExportCode.limit);
      starts = starts.slice(cut);
      cells = cells.slice(cut);
      spaces = spaces.slice(cut);
      used -= lineCells;
    }
    starts.push(start);
    cells.push(w);
    spaces.push(space);
    used += w;
  });
  lines.push({ start: starts.length ? starts[0] : text.length, end: text.length, cells: used });
  if (lines.length > maxLines) exportFail(DocumentExportCode.limit);
  return lines;
}
