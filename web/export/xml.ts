/** Text escaped for XML and HTML element content. */
export function escapeText(text: string): string {
  // Most text needs nothing: skip the three replacements then.
  if (!/[&<>]/.test(text)) return text;
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
