/**
 * What the page says when something happened, and what it offers: the causes of a failed save,
 * the questions before Change folder, the removal of a keyword and the deletion of a notebook.
 */
import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { makeFiledKey } from '../model/clips';
import type { JournalState } from '../model/state';
import { stateToFiles } from './folder';
import {
  deleteNotebook,
  deletedNotebookNotice,
  deleteNotebookQuestion,
  KEEP_NOTEBOOK_FAILED_MESSAGE,
  removeKeyword,
  removeKeywordQuestion,
} from './keywordActions';
import {
  changeFolder,
  copyToQuestion,
  loadJournalFolder,
  openFromQuestion,
  type FolderContext,
} from './lifecycle';
import { markdownToState } from './markdown';
import { saveFailureCause, saveFailureMessage, WRITE_FAILED_MESSAGE } from './saveFailure';
import { createJournalStore } from './store';
import { createFakeHost, type FakeHost } from './testing/fakeHost';

const HOME = '/home/user/Dovrel';
const OTHER = '/media/stick/Journal';
const SAMPLE: JournalState = {
  version: 2,
  journals: { '2024-05-01': 'first day\n', '2024-05-02': '/idea buy a lamp\n\n' },
  keywords: ['idea'],
  notebooks: { idea: '2024-05-02 — buy a lamp\n' },
  filed: [makeFiledKey('2024-05-02', 'idea', 'buy a lamp')],
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function started(): Promise<FolderContext & { host: FakeHost }> {
  const host = createFakeHost();
  host.settings = { dataDir: HOME };
  host.addFolder(HOME, { ...stateToFiles(SAMPLE) });
  const store = createJournalStore({ host, storage: null });
  const ctx = { store, host };
  await loadJournalFolder(ctx);
  host.calls.length = 0;
  return ctx;
}

describe('a failed save names its cause', () => {
  test.each([
    ['Read-only file system (os error 30)', 'posix', 'read-only'],
    ['Permission denied (os error 13)', 'posix', 'read-only'],
    ['No space left on device (os error 28)', 'posix', 'disk-full'],
    ['Disk quota exceeded (os error 122)', 'posix', 'disk-full'],
    ['No such file or directory (os error 2)', 'posix', 'folder-gone'],
    ['Input/output error (os error 5)', 'posix', 'unknown'],
    ['Access is denied. (os error 5)', 'windows', 'read-only'],
    ['The media is write protected. (os error 19)', 'windows', 'read-only'],
    ['There is not enough space on the disk. (os error 112)', 'windows', 'disk-full'],
    ['The system cannot find the path specified. (os error 3)', 'windows', 'folder-gone'],
    ['The printer is out of paper. (os error 28)', 'windows', 'unknown'],
    ['Invalid journal path.', 'posix', 'unknown'],
    ['os error 28', 'posix', 'unknown'],
  ] as const)('%j on %s: %s', (failure, system, cause) => {
    expect(saveFailureCause(failure, system)).toBe(cause);
  });

  test.each([
    ['No space left on device (os error 28)', 'Could not save: the disk is full.'],
    ['Read-only file system (os error 30)', 'Could not save: the journal folder is read-only.'],
    ['Something else (os error 99)', 'Could not save the journal folder.'],
  ])('%j says %j and that the words are kept', (failure, start) => {
    const message = saveFailureMessage(failure, 'posix');
    expect(message.startsWith(start)).toBe(true);
    expect(message.endsWith('Your words are kept in Dovrel until a save works.')).toBe(true);
  });

  it('through the store: the message offers Retry save, and a later save clears it', async () => {
    const { store, host } = await started();
    host.failNext('writeFiles', 'No space left on device (os error 28)');
    store.saveJournal('2024-07-01', 'words\n');
    expect(await store.flushPersist()).toBe(false);
    expect(store.getUi()).toMatchObject({
      persistError: saveFailureMessage('No space left on device (os error 28)', 'posix'),
      persistAction: 'retry',
    });
    store.retryPersist();
    expect(await store.flushPersist()).toBe(true);
    expect(store.getUi().persistError).toBeNull();
    expect(WRITE_FAILED_MESSAGE).toContain('Your words are kept');
  });
});

describe('Change folder says what it will do', () => {
  test.each([
    ['an empty folder', {}, copyToQuestion(OTHER), 'Copy', 'Copy this journal to “Journal”?'],
    [
      'a folder holding a journal',
      { 'journals/2023-01-01.md': 'old\n' },
      openFromQuestion(OTHER),
      'Open',
      'Open the journal in “Journal”? This journal stays where it is.',
    ],
  ])('%s: Cancel changes nothing', async (_, files, question, accept, words) => {
    const ctx = await started();
    const { store, host } = ctx;
    host.addFolder(OTHER, files);
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(false);
    store.saveJournal('2024-07-01', 'typed\n');
    await changeFolder(ctx);
    expect(question).toBe(words);
    expect(host.plainCalls()).toEqual([
      { command: 'pick_folder', args: {} },
      { command: 'read_tree', args: { root: OTHER } },
      { command: 'confirm', args: { message: question, accept } },
    ]);
    expect(store.getDataDir()).toBe(HOME);
    expect(host.filesOf(OTHER)).toEqual(files);
    expect(host.settings.dataDir).toBe(HOME);
    expect(store.getUi().persistError).toBeNull();
    // The change typed before is written to the old folder as usual.
    await vi.advanceTimersByTimeAsync(300);
    expect(host.filesOf(HOME)?.['journals/2024-07-01.md']).toBe('typed\n');
  });

  it('the same folder asks nothing', async () => {
    const ctx = await started();
    ctx.host.dialogAnswers.pickFolder.push(`${HOME}/`);
    await changeFolder(ctx);
    expect(ctx.host.commandNames()).not.toContain('confirm');
  });
});

describe('removing a keyword and deleting a notebook', () => {
  it('Remove asks first; no changes nothing, yes takes the keyword out and leaves the files', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    const page = { confirm: () => Promise.resolve(false), keepReplacedJournal: () => null };
    host.dialogAnswers.confirm.push(false, true);
    expect(await removeKeyword({ ...ctx, page }, 'idea')).toBe(false);
    expect(store.getState().keywords).toEqual(['idea']);
    expect(await removeKeyword({ ...ctx, page }, '/Idea')).toBe(true);
    expect(host.plainCalls().filter((c) => c.command === 'confirm')[0]?.args).toEqual({
      message: removeKeywordQuestion('idea'),
      accept: 'Remove',
    });
    expect(await store.flushPersist()).toBe(true);
    const files = host.filesOf(HOME) ?? {};
    expect({ ...files, 'dovrel.json': '' }).toEqual({ ...stateToFiles(SAMPLE), 'dovrel.json': '' });
    expect(JSON.parse(files['dovrel.json'] ?? '')).toEqual({
      version: 2,
      keywords: [],
      filed: SAMPLE.filed,
    });
  });

  it('Delete notebook keeps a named copy first, then the file goes', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    const page = { confirm: () => Promise.resolve(false), keepReplacedJournal: () => null };
    host.dialogAnswers.confirm.push(true);
    expect(await deleteNotebook({ ...ctx, page }, 'idea')).toBe(true);
    expect(host.plainCalls()[0]?.args).toEqual({
      message: deleteNotebookQuestion('idea'),
      accept: 'Delete',
    });
    const [path, copy] = [...host.recoveryCopies][0] ?? ['', ''];
    expect(markdownToState(copy)?.notebooks).toEqual({ idea: SAMPLE.notebooks.idea });
    expect(store.getUi().notice?.text).toBe(
      deletedNotebookNotice('idea', { kind: 'file', where: path }),
    );
    expect(store.getState().keywords).toEqual(['idea']);
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(HOME)?.['notebooks/idea.md']).toBeUndefined();
  });

  it('a notebook whose copy cannot be kept is not deleted', async () => {
    const ctx = await started();
    const { store, host } = ctx;
    const page = { confirm: () => Promise.resolve(false), keepReplacedJournal: () => null };
    host.dialogAnswers.confirm.push(true);
    host.failNext('keepRecoveryCopy');
    expect(await deleteNotebook({ ...ctx, page }, 'idea')).toBe(false);
    expect(store.getState().notebooks).toEqual(SAMPLE.notebooks);
    expect(store.getUi().persistError).toBe(KEEP_NOTEBOOK_FAILED_MESSAGE);
  });

  it('without the host the page asks and keeps the copy in local storage', async () => {
    const store = createJournalStore({ host: null, storage: null });
    store.replaceState(SAMPLE);
    const kept: string[] = [];
    const page = {
      confirm: () => Promise.resolve(true),
      keepReplacedJournal: (json: string) => {
        kept.push(json);
        return 'dovrel.v2.replaced-1';
      },
    };
    expect(await deleteNotebook({ store, host: null, page }, 'idea')).toBe(true);
    expect(JSON.parse(kept[0] ?? '')).toMatchObject({ notebooks: SAMPLE.notebooks });
    expect(store.getState().notebooks).toEqual({});
  });
});

describe('a journal folder that was moved while the program ran', () => {
  async function goneWithWords(): Promise<FolderContext & { host: FakeHost }> {
    const ctx = await started();
    const { store, host } = ctx;
    // Moved away: the folder's files now lie elsewhere, exactly as they were.
    host.addFolder(OTHER, host.filesOf(HOME));
    host.folders.delete(HOME);
    store.saveJournal('2024-07-01', 'typed after it moved\n');
    expect(await store.flushPersist()).toBe(false);
    expect(store.getUi().persistAction).toBe('folder-gone');
    return ctx;
  }

  it('picked where it went, it is the journal folder again, with the words written there', async () => {
    const ctx = await goneWithWords();
    const { store, host } = ctx;
    host.dialogAnswers.pickFolder.push(OTHER);
    host.dialogAnswers.confirm.push(true);
    await changeFolder(ctx);
    expect(store.getDataDir()).toBe(OTHER);
    expect(host.settings.dataDir).toBe(OTHER);
    expect(await store.flushPersist()).toBe(true);
    expect(host.filesOf(OTHER)).toEqual({ ...stateToFiles(store.getState()) });
    expect(store.getState().journals['2024-07-01']).toBe('typed after it moved\n');
    expect(store.getUi().persistError).toBeNull();
    expect(host.filesOf(HOME)).toBeUndefined();
  });

  it('a folder holding another journal is not taken for it', async () => {
    const ctx = await goneWithWords();
    const { store, host } = ctx;
    const another = '/media/stick/Another';
    host.addFolder(another, { 'journals/2020-01-01.md': 'another journal\n' });
    host.dialogAnswers.pickFolder.push(another);
    host.dialogAnswers.confirm.push(true);
    await changeFolder(ctx);
    expect(store.getDataDir()).toBe(HOME);
    expect(host.filesOf(another)).toEqual({ 'journals/2020-01-01.md': 'another journal\n' });
    expect(store.getState().journals['2024-07-01']).toBe('typed after it moved\n');
  });
});
