import { render } from 'preact';
import { useChanges, type ChangeSource } from './use-changes';

// A source whose value can change at any moment, like the Library or a Writer.
function source() {
  const listeners = new Set<() => void>();
  return {
    value: 'avant',
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    change(value: string) {
      this.value = value;
      for (const l of listeners) l();
    },
  };
}

function Shows(props: { of: ChangeSource & { value: string } }) {
  useChanges(props.of);
  return <p>{props.of.value}</p>;
}

test('a change reported right after the component is drawn, before the next paint, is shown', async () => {
  const host = document.createElement('div');
  document.body.append(host);
  const s = source();
  // Not through act: the page draws on its own and the change comes in the next task.
  render(<Shows of={s} />, host);
  s.change('après');
  await new Promise((r) => setTimeout(r, 0));
  expect(host.textContent).toBe('après');
  render(null, host);
});
