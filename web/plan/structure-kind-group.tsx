/** The structure kind buttons: chapters, series, mini-series. */
import { useEffect, useRef, useState } from 'preact/hooks';
import type { StructureKind } from '../model';
import type { PanelContext } from '../shell';
import { PlanCode } from './errors';
import { changeStructureKind } from './structure-kind';
import { planTexts } from './texts';

const KINDS: readonly StructureKind[] = ['chapters', 'series', 'mini-series'];

/** The "Organisation de l’ouvrage" group; one change runs at a time. */
export function StructureKindGroup(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const t = planTexts(ctx.prefs.language);
  const current: StructureKind = ctx.work.series?.kind ?? 'chapters';
  const [running, setRunning] = useState(false);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => void (shown.current = false);
  }, []);

  const choose = async (kind: StructureKind) => {
    if (running || kind === current) return;
    setRunning(true);
    try {
      await changeStructureKind(ctx.writer, kind, { label: t.structureGroup, firstSeason: t.firstSeason }, () => shown.current);
    } catch (error) {
      // A panel closed during the version step stops quietly.
      const quiet = !shown.current && error instanceof Error && error.message === PlanCode.changedDuringStructure;
      if (!quiet) ctx.showNotice((l) => planTexts(l).structureFailed);
    } finally {
      if (shown.current) setRunning(false);
    }
  };

  return (
    <section class="plan-structure" aria-label={t.structureGroup}>
      <h4>{t.structureGroup}</h4>
      <div class="plan-choice" role="group" aria-label={t.structureGroup}>
        {KINDS.map((kind) => (
          <button type="button" key={kind} aria-pressed={kind === current} disabled={running} onClick={() => void choose(kind)}>
            {t.kindNames[kind]}
          </button>
        ))}
      </div>
      <p class="plan-note">{t.structureNote}</p>
    </section>
  );
}
