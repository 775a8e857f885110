// Accessibility checks of the screens the browser tests visit, with axe-core, in every theme:
// the whole rule set in the page's own theme, and the contrast rule in each of the four themes.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { WEB_SOURCES } from './paths.mjs';

const AXE_SOURCE = readFileSync(join(WEB_SOURCES, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

/** The themes of the settings; "system" is drawn with the platform asking for dark. */
export const THEMES = ['light', 'dark', 'sepia', 'system'];

// Violations that fail a test.
const FAILING = new Set(['serious', 'critical']);

async function run(page, rules) {
  // Evaluated through the debugging protocol, so the page's own policy does not stand in the way.
  if (!(await page.evaluate(() => typeof globalThis.axe === 'object'))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async (only) => {
    // The contrast rule has runs of its own, one per theme.
    const options = { resultTypes: ['violations'], ...(only ? { runOnly: { type: 'rule', values: only } } : { rules: { 'color-contrast': { enabled: false } } }) };
    const result = await globalThis.axe.run(document, options);
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary?.split('\n').slice(1).join(' ').trim()}`),
    }));
  }, rules);
}

async function inTheme(page, theme, body) {
  const before = await page.evaluate(() => document.documentElement.dataset.theme ?? null);
  if (theme === 'system') await page.emulateMedia({ colorScheme: 'dark' });
  // The same rule as the workspace: "system" follows the platform's dark-mode preference.
  await page.evaluate((t) => {
    document.documentElement.dataset.theme = t === 'system' ? (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light') : t;
  }, theme);
  // Colour changes settle after the next frames (and the editor's short opacity transitions).
  await page.evaluate(() => new Promise((r) => setTimeout(r, 150)));
  try {
    return await body();
  } finally {
    await page.evaluate((t) => {
      if (t === null) delete document.documentElement.dataset.theme;
      else document.documentElement.dataset.theme = t;
    }, before);
    if (theme === 'system') await page.emulateMedia({ colorScheme: null });
  }
}

/**
 * Runs axe-core on the screen as it stands and throws on any serious or critical violation,
 * naming the screen, the theme, the rule and the elements.
 */
export async function checkAccessibility(page, screen) {
  const found = [];
  const keep = (theme, violations) => {
    for (const v of violations) if (FAILING.has(v.impact)) found.push({ theme, ...v });
  };
  const own = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  keep(own, await run(page, null));
  for (const theme of THEMES) keep(theme, await inTheme(page, theme, () => run(page, ['color-contrast'])));
  if (found.length > 0) {
    const text = found.map((v) => `  [${v.theme}] ${v.id} (${v.impact}): ${v.help}\n${v.nodes.map((n) => `      ${n}`).join('\n')}`).join('\n');
    throw new Error(`accessibility violations on ${screen}:\n${text}`);
  }
}
