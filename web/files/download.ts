/** The download route of file saving. */

// Long enough for the browser to start reading the object address after the click.
const RELEASE_DELAY_MS = 1000;

/** Hands `blob` to the browser's download handling under `fileName`. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_DELAY_MS);
}
