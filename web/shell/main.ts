/** Entry module of the page. */
import { installFullscreenKeys } from '../editor/fullscreen';
import { startShell } from './boot';
import { isPackaged } from '../host';
import { ShellRuntime } from './offline/runtime';

// Start-up figures read by diagnostics and benchmarks.
performance.mark('mirl:module');

// What the workspace draws (the editor, every panel) is most of the page's code: it loads
// while the writing lock is taken and the library opens, not before the page's first script.
const workspace = import('./workspace-code');
// A failure to load is the boot's to report, when it awaits the parts.
workspace.catch(() => undefined);
// So is the Library, with the storage and the model under it: the first script draws the opening
// screen and takes the writing lock while they load.
const library = import('../library').then((m) => m.Library);
library.catch(() => undefined);

const root = document.getElementById('app');
// The fullscreen keys work from the first screen on, inside the desktop host.
if (isPackaged()) installFullscreenKeys();
if (root) {
  startShell({
    root,
    access: {
      open: async (options) => (await library).open(options),
      startupChoices: async () => (await library).startupChoices(),
    },
    workspace,
    runtime: new ShellRuntime(),
  });
}
