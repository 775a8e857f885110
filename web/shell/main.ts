/** Entry module of the page. */
import { installFullscreenKeys } from '../editor';
import { Library } from '../library';
import { startShell } from './boot';
import { isPackaged } from '../host';
import { WORKSPACE_SLOTS } from './composition';
import { ShellRuntime } from './offline/runtime';

// Start-up figures read by diagnostics and benchmarks.
performance.mark('mirl:module');

const root = document.getElementById('app');
// The fullscreen keys work from the first screen on, inside the desktop host.
if (isPackaged()) installFullscreenKeys();
if (root) {
  startShell({
    root,
    access: {
      open: (options) => Library.open(options),
      startupChoices: () => Library.startupChoices(),
    },
    slots: WORKSPACE_SLOTS,
    runtime: new ShellRuntime(),
  });
}
