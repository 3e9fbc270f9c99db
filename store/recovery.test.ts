import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import type { JournalState } from '../model/state';
import { stateToFiles } from './folder';
import { FOLDER_UNREADABLE_MESSAGE, loadJournalFolder, type FolderContext } from './lifecycle';
import { markdownToState } from './markdown';
import { announceRecoveredCopies, keepRecoveryCopy, recoveredCopiesMessage } from './recovery';
import { createJournalStore, WRITE_DELAY_MS, WRITE_FAILED_MESSAGE } from './store';
import { createFakeHost, RECOVERY_FOLDER, type FakeHost } from './testing/fakeHost';

const HOME = '/home/user/Dovrel';

const SAMPLE: JournalState = {
  version: 2,
  journals: { '2024-05-01': 'first day\n' },
  keywords: ['idea'],
  notebooks: { idea: '2024-05-01 — a lamp\n' },
  filed: [],
};

type Context = FolderContext & { host: FakeHost };

/** A store after the start-up load of `HOME` holding SAMPLE, or of an unreadable `HOME`. */
async function started(folder: 'readable' | 'unreadable' = 'readable'): Promise<Context> {
  const host = createFakeHost();
  host.settings = { dataDir: HOME };
  host.addFolder(HOME, { ...stateToFiles(SAMPLE) });
  if (folder === 'unreadable') host.unreadable.add(HOME);
  const ctx = { store: createJournalStore({ host, storage: null }), host };
  await loadJournalFolder(ctx);
  host.calls.length = 0;
  return ctx;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('recoveredCopiesMessage', () => {
  test.each<[string, string[], string | null]>([
    ['no copy', [], null],
    [
      'one copy',
      ['/c/a.md'],
      'Dovrel could not save your last changes when it closed. A copy of the whole journal from that moment was kept in "/c/a.md".',
    ],
    [
      'several copies: the newest is named',
      ['/c/a.md', '/c/b.md', '/c/c.md'],
      'Dovrel could not save your changes when it closed, 3 times. A copy of the whole journal was kept each time; the newest is "/c/c.md".',
    ],
  ])('%s', (_name, paths, message) => {
    expect(recoveredCopiesMessage(paths)).toBe(message);
  });
});

describe('keepRecoveryCopy', () => {
  it('keeps the whole journal, words the disk refused included, as an export that imports back', async () => {
    const ctx = await started();
    ctx.host.unreadable.add(HOME);
    ctx.store.saveJournal('2024-05-02', 'words the disk refused\n');
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(ctx.store.getUi().persistError).toBe(WRITE_FAILED_MESSAGE);

    const path = await keepRecoveryCopy(ctx);
    expect(path).toBe(`${RECOVERY_FOLDER}/copy-1.md`);
    expect(ctx.host.calls.at(-1)?.command).toBe('keep_recovery_copy');
    const copy = ctx.host.recoveryCopies.get(path ?? '') ?? '';
    expect(markdownToState(copy)).toEqual(ctx.store.getState());
    expect(ctx.store.getState().journals['2024-05-02']).toBe('words the disk refused\n');
  });

  it('keeps what was typed while writes are held back for a folder that could not be read', async () => {
    const ctx = await started('unreadable');
    expect(ctx.store.getUi().persistError).toBe(FOLDER_UNREADABLE_MESSAGE);
    ctx.store.saveJournal('2024-05-02', 'typed into the held journal\n');
    const path = await keepRecoveryCopy(ctx);
    expect(markdownToState(ctx.host.recoveryCopies.get(path ?? '') ?? '')?.journals).toEqual({
      '2024-05-02': 'typed into the held journal\n',
    });
  });

  test.each<[string, 'readable' | 'unreadable', (ctx: Context) => Promise<void>]>([
    ['the folder holds everything', 'readable', () => Promise.resolve()],
    [
      'the changes were written',
      'readable',
      async (ctx) => {
        ctx.store.saveJournal('2024-05-02', 'written\n');
        await ctx.store.flushPersist();
      },
    ],
    ['nothing was typed into a held journal', 'unreadable', () => Promise.resolve()],
  ])('keeps nothing when %s', async (_name, folder, prepare) => {
    const ctx = await started(folder);
    await prepare(ctx);
    ctx.host.calls.length = 0;
    expect(await keepRecoveryCopy(ctx)).toBeNull();
    expect(ctx.host.commandNames()).toEqual([]);
  });

  it('answers null when the host cannot keep the copy either', async () => {
    const ctx = await started();
    ctx.store.saveJournal('2024-05-02', 'unsaved\n');
    ctx.host.failNext('keepRecoveryCopy');
    expect(await keepRecoveryCopy(ctx)).toBeNull();
  });
});

describe('announceRecoveredCopies', () => {
  test.each<[string, string | null, string[], string | null]>([
    ['nothing kept: no message', null, [], null],
    ['a copy: its notice', null, ['/c/a.md'], recoveredCopiesMessage(['/c/a.md'])],
    [
      'a copy after a start-up message: both',
      FOLDER_UNREADABLE_MESSAGE,
      ['/c/a.md'],
      `${FOLDER_UNREADABLE_MESSAGE} ${recoveredCopiesMessage(['/c/a.md'])}`,
    ],
  ])('%s', async (_name, before, copies, message) => {
    const ctx = await started();
    ctx.store.setPersistError(before);
    ctx.host.unannouncedCopies.push(...copies);
    await announceRecoveredCopies(ctx);
    expect(ctx.store.getUi().persistError).toBe(message);
    // Each copy is announced once.
    ctx.store.setPersistError(null);
    await announceRecoveredCopies(ctx);
    expect(ctx.store.getUi().persistError).toBeNull();
  });

  it('says nothing when the host cannot tell', async () => {
    const ctx = await started();
    ctx.host.failNext('takeRecoveredCopies');
    await announceRecoveredCopies(ctx);
    expect(ctx.store.getUi().persistError).toBeNull();
  });
});
