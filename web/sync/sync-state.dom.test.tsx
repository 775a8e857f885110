import { byText, mountWorkspace, step, testSlots } from '../shell/testing';
import { writerWith } from '../writer/testing';

const shared = { linked: true, canPair: true };

describe('sync state in the workspace', () => {
  it.each([
    ['fr', 'waiting', 'En attente d’un autre appareil'],
    ['en', 'converged', 'Up to date with a device'],
    ['fr', 'disconnected', 'Connexion interrompue · vous pouvez continuer à écrire'],
  ] as const)('shows the %s label of "%s" beside the save state, opening the sync panel with it', async (language, syncState, label) => {
    const host = mountWorkspace(await writerWith([['Chapitre I', ['Première scène']]]), null, language, testSlots, { ...shared, syncState });
    const button = byText<HTMLButtonElement>(host.querySelector('.save-state')!, 'button', label);
    await step(() => button.click());
    expect(host.querySelector('.sync-state-label')?.textContent).toBe(label);
    expect(host.querySelector('.sync-unavailable')).toBeNull();
  });

  it('shows nothing beside the save state for a work that is not shared; its sync panel says so', async () => {
    const host = mountWorkspace(await writerWith([['Chapitre I', ['Première scène']]]), 'sync', 'fr', testSlots, { linked: false, canPair: true, syncState: 'off' });
    expect(host.querySelector('.save-state .sync-state')).toBeNull();
    expect(host.querySelector('.sync-state-label')?.textContent).toBe('Aucun appareil connecté');
  });

  it('offers one retry of the exchange after a capacity failure, and says when there is no relay', async () => {
    let retries = 0;
    let finish = () => undefined as void;
    const retrySync = () => {
      retries++;
      return new Promise<void>((resolve) => (finish = resolve));
    };
    const failure = new Error('MIRL_WORK_CAPACITY');
    const host = mountWorkspace(await writerWith([['Chapitre I', ['Première scène']]]), 'sync', 'fr', testSlots, { ...shared, syncState: 'failed', syncFailure: failure, retrySync });
    expect(host.querySelector('.sync-capacity p')?.textContent).toMatch(/^Ces changements dépassent la capacité de cet ouvrage\./);
    const retry = byText<HTMLButtonElement>(host, 'button', 'Réessayer l’échange');
    await step(() => {
      retry.click();
      retry.click();
    });
    expect(retries).toBe(1);
    await step(() => finish());

    const other = mountWorkspace(await writerWith([['Chapitre I', ['Première scène']]]), 'sync', 'en', testSlots, { linked: true, canPair: false, syncState: 'failed', syncFailure: new Error('MIRL_SYNC_QUEUE_LIMIT') });
    expect(other.querySelector('.sync-unavailable')?.textContent).toBe('Sync is unavailable. You can keep writing.');
    expect(other.querySelector('.sync-capacity')).toBeNull();
  });
});
