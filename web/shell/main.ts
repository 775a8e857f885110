/** Entry module of the page. */
import { Library } from '../library';
import { startShell } from './app';
import { workspaceSlots } from './slots';

// Start-up figures read by diagnostics and benchmarks.
performance.mark('mirl:module');

const root = document.getElementById('app');
if (root) {
  startShell({
    root,
    access: {
      open: (options) => Library.open(options),
      startupChoices: () => Library.startupChoices(),
    },
    slots: workspaceSlots,
  });
}
