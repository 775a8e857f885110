// Component tests: unmount what a test drew and let pending effects run while
// the DOM still exists, so nothing is scheduled after the environment is gone.
import { render } from 'preact';

afterEach(async () => {
  for (const el of [...document.body.children]) render(null, el);
  document.body.innerHTML = '';
  await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
});
