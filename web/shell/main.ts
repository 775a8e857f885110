/** Entry module of the page. */
import { installFullscreenKeys } from '../editor/fullscreen';
import { Library } from '../library';
import { startShell } from './boot';
import { isPackaged } from '../host';
import { ShellRuntime } from './offline/runtime';

// Start-up figures read by diagnostics and benchmarks.
performance.mark('mirl:module');

// What the workspace draws (the editor, every panel) is most of the page's code: it loads
// while the writing lock is taken and the library opens, not before the page's first script.
const slots = import('./composition').then((m) => m.WORKSPACE_SLOTS);
// A failure to load is the boot's to report, when it awaits the parts.
slots.catch(() => undefined);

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
    slots,
    runtime: new ShellRuntime(),
  });
}
