import { describe, expect, it } from 'vitest';
import { editScript } from './myers';

const periodic = (pairs: number) => Array.from({ length: pairs }, () => ['a', ' ']).flat();

describe('editScript', () => {
  it('finds the shortest script and spells both sequences', () => {
    const a = ['le', ' ', 'lac', ' ', 'dort'];
    const b = ['le', ' ', 'vent', ' ', 'dort', '.'];
    const script = editScript(a, b)!;
    expect(script.filter((s) => s.kind !== 'added').map((s) => s.text)).toEqual(a);
    expect(script.filter((s) => s.kind !== 'removed').map((s) => s.text)).toEqual(b);
    expect(script.filter((s) => s.kind !== 'equal')).toHaveLength(3);
  });

  it('gives up past 128 edits', () => {
    const a = Array.from({ length: 129 }, (_, i) => `a${i}`);
    expect(editScript(a, [])).toBeNull();
    expect(editScript(a.slice(0, 128), [])).toHaveLength(128);
  });

  it('gives up when the steps run out, whatever the edit count', () => {
    // Two edits, but two equal runs of 80,000 segments to follow: 160,003 steps.
    const a = periodic(40_000);
    const b = a.slice(1).concat('a');
    expect(editScript(a, b)).toHaveLength(80_001);
    expect(editScript(a, b, 160_003)).not.toBeNull();
    expect(editScript(a, b, 160_002)).toBeNull();
  });
});
