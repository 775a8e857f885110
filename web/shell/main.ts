/** Entry module of the page: shows the opening screen while the workshop starts. */
import { loadExampleText } from '../library/examples/load';

// Start-up figures read by diagnostics and benchmarks.
performance.mark('mirl:module');

const OPENING_TEXT = 'Ouverture de l’atelier…';

function showOpening(): void {
  const root = document.getElementById('app');
  if (!root) return;
  const screen = document.createElement('div');
  screen.className = 'opening';
  screen.setAttribute('role', 'status');
  screen.textContent = OPENING_TEXT;
  root.replaceChildren(screen);
}

showOpening();
document.documentElement.dataset.booted = 'true';

// Kept reachable so the on-demand chunks stay part of the release.
export const onDemand = { loadExampleText, loadExport: () => import('../export/chunk'), loadImport: () => import('../import/chunk') };
