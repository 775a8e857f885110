import { render } from 'preact';
import { usePresenceName } from './presence-name';

function NameField(props: { id: string }) {
  const [name, setName] = usePresenceName();
  return (
    <p id={props.id}>
      <input value={name} onInput={(e) => setName(e.currentTarget.value)} />
      <button type="button" disabled={name.trim() === ''}>
        Partager
      </button>
    </p>
  );
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('the presence name', () => {
  test('typed as soon as its field is drawn, it enables sharing and every field shows it', async () => {
    const host = document.createElement('div');
    document.body.append(host);
    // Not through act: the author types before the page's next paint.
    render(<NameField id="first" />, host);
    const input = host.querySelector<HTMLInputElement>('#first input')!;
    input.value = 'Alice';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await tick();
    expect(host.querySelector<HTMLButtonElement>('#first button')!.disabled).toBe(false);

    const other = document.createElement('div');
    document.body.append(other);
    render(<NameField id="second" />, other);
    await tick();
    expect(other.querySelector<HTMLInputElement>('#second input')!.value).toBe('Alice');
    input.value = 'Alice B.';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await tick();
    expect(other.querySelector<HTMLInputElement>('#second input')!.value).toBe('Alice B.');
    render(null, host);
    render(null, other);
  });
});
