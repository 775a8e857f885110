/** Bounds of every export, so that no input can make a worker run away. */
export const ExportLimit = {
  /** Bytes of any produced file. */
  outputBytes: 67_108_864,
  /** Word paragraphs, and paragraph calls plus tabs and line feeds. */
  wordParagraphs: 100_000,
  /** Source lines of all the scenes of a screenplay. */
  sourceLines: 20_000,
  /** Laid-out lines of the reading copy (wrapped lines, blanks, cuts, repeated cues). */
  laidOutLines: 20_000,
  titleMainLines: 30,
  titleContactLines: 10,
  titleWrappedLines: 40,
  sceneNumber: 8,
  cueLines: 10,
  styleDepth: 32,
  pageLines: 54,
  /** Clusters of one printed line, whatever their width. */
  lineClusters: 256,
  /** Milliseconds an export may take before the page gives up. */
  timeoutMs: 30_000,
} as const;
