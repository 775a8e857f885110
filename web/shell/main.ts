/** Entry module of the page. */
import { installFullscreenKeys } from '../editor/fullscreen';
import { startShell } from './boot';
import { isPackaged } from '../host';
import { lazyPart } from './lazy-part';
import { ShellRuntime } from './offline/runtime';

// Start-up figures read by diagnostics and benchmarks.
performance.mark('mirl:module');

// What the workspace draws (the editor, every panel) is most of the page's code, and the Library
// brings the storage and the model: both load while the first script draws the opening screen and
// takes the writing lock. A load that failed is tried again when the failure screen opens a work;
// until then the failure is the boot's to report.
const workspace = lazyPart(() => import('./workspace-code'));
const library = lazyPart(() => import('../library').then((m) => m.Library));
workspace.load().catch(() => undefined);
library.load().catch(() => undefined);

const root = document.getElementById('app');
// The fullscreen keys work from the first screen on, inside the desktop host.
if (isPackaged()) installFullscreenKeys();
if (root) {
  startShell({
    root,
    access: {
      open: async (options) => (await library.load()).open(options),
      startupChoices: async () => (await library.load()).startupChoices(),
    },
    workspace,
    runtime: new ShellRuntime(),
  });
}
