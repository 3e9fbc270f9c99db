import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { emptyState, stateToJson, type JournalState } from '../model/state';
import {
  EXPORT_FAILED_MESSAGE,
  exportMarkdown,
  holdsAnything,
  IMPORT_FAILED_MESSAGE,
  importMarkdownFile,
  KEEP_COPY_FAILED_MESSAGE,
  MARKDOWN_ACCEPT,
  NOT_AN_EXPORT_MESSAGE,
  replaceQuestion,
  type ExchangeContext,
} from './exchange';
import { stateToFiles } from './folder';
import { journalToMarkdown } from './markdown';
import type { ChosenText, PageFiles } from './pageFiles';
import { createJournalStore, WRITE_DELAY_MS } from './store';
import { createFakeHost, type FakeHost } from './testing/fakeHost';
import { makeFiledKey } from '../model/clips';

const DIR = '/home/user/Dovrel';
const EXPORT_PATH = '/home/user/dovrel-2025-03-14.md';

const SAMPLE: JournalState = {
  version: 2,
  journals: { '2025-03-13': 'yesterday\n', '2025-03-14': '/idea buy a lamp\n\n' },
  keywords: ['idea'],
  notebooks: { idea: '2025-03-14 — buy a lamp\n' },
  filed: [makeFiledKey('2025-03-14', 'idea', 'buy a lamp')],
};

const IMPORTED_DOCUMENT = '# Dovrel\n\n## Journal\n\n### 2025-01-02\n\nimported day\n\n';

/**
 * Page facilities that record downloads, questions and kept journals, answer the chooser with
 * `chosen` and every question with `yes`; `storageFull` makes keeping a journal fail.
 */
function fakePage(chosen: ChosenText = { kind: 'cancelled' }, yes = true, storageFull = false) {
  const downloads: { fileName: string; contents: string; contentType: string }[] = [];
  const accepts: string[] = [];
  const questions: [string, string][] = [];
  const kept = new Map<string, string>();
  const page: PageFiles = {
    offerDownload: (fileName, contents, contentType) =>
      downloads.push({ fileName, contents, contentType }),
    chooseTextFile: (accept) => {
      accepts.push(accept);
      return Promise.resolve(chosen);
    },
    confirm: (message, accept) => {
      questions.push([message, accept]);
      return Promise.resolve(yes);
    },
    keepReplacedJournal: (json) => {
      if (storageFull) return null;
      const key = `dovrel.v2.replaced-${kept.size + 1}`;
      kept.set(key, json);
      return key;
    },
  };
  return { page, downloads, accepts, questions, kept };
}

/** A desktop context whose folder holds `SAMPLE`, with the message slot preset. */
function desktop(): ExchangeContext & { host: FakeHost } {
  const host = createFakeHost();
  host.addFolder(DIR, { ...stateToFiles(SAMPLE) });
  const store = createJournalStore({ host, storage: null });
  store.setDataDir(DIR);
  store.hydrate(SAMPLE, { versions: host.versionsOf(DIR) });
  store.setPersistError('earlier message');
  return { store, host, page: fakePage().page };
}

function browser(chosen?: ChosenText, yes = true, storageFull = false) {
  const store = createJournalStore({ host: null, storage: null });
  store.replaceState(SAMPLE);
  store.setPersistError('earlier message');
  const fake = fakePage(chosen, yes, storageFull);
  return { ctx: { store, host: null, page: fake.page }, ...fake };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-03-14T12:00:00Z'));
});
afterEach(() => {
  vi.useRealTimers();
});

describe('exportMarkdown', () => {
  test.each<{
    name: string;
    answer: string | null;
    fail?: 'pickSaveFile' | 'writeTextFile';
    written: string | undefined;
    message: string;
  }>([
    {
      name: 'writes the document where the user chose',
      answer: EXPORT_PATH,
      written: journalToMarkdown(SAMPLE),
      message: 'earlier message',
    },
    { name: 'a cancelled dialog', answer: null, written: undefined, message: 'earlier message' },
    {
      name: 'a failing dialog',
      answer: EXPORT_PATH,
      fail: 'pickSaveFile',
      written: undefined,
      message: EXPORT_FAILED_MESSAGE,
    },
    {
      name: 'a failing write',
      answer: EXPORT_PATH,
      fail: 'writeTextFile',
      written: undefined,
      message: EXPORT_FAILED_MESSAGE,
    },
  ])('with the host: $name', async ({ answer, fail, written, message }) => {
    const ctx = desktop();
    ctx.host.dialogAnswers.pickSaveFile.push(answer);
    if (fail !== undefined) ctx.host.failNext(fail);
    await exportMarkdown(ctx);
    expect(ctx.host.calls[0]).toEqual({
      command: 'pick_save_file',
      args: { defaultName: 'dovrel-2025-03-14.md' },
    });
    expect(ctx.host.textFiles.get(EXPORT_PATH)).toBe(written);
    expect(ctx.store.getUi().persistError).toBe(message);
    expect(ctx.store.getUi().notice?.text).toBe(
      written === undefined ? undefined : 'Exported the journal to “dovrel-2025-03-14.md”.',
    );
    expect(ctx.store.getState()).toEqual(SAMPLE);
  });

  it('without the host offers a Markdown download', async () => {
    const { ctx, downloads } = browser();
    await exportMarkdown(ctx);
    expect(downloads).toEqual([
      {
        fileName: 'dovrel-2025-03-14.md',
        contents: journalToMarkdown(SAMPLE),
        contentType: 'text/markdown',
      },
    ]);
    expect(ctx.store.getUi().persistError).toBe('earlier message');
  });
});

describe('importMarkdownFile with the host', () => {
  test.each<{
    name: string;
    answer: string | null;
    file?: string;
    fail?: 'pickOpenFile' | 'readTextFile';
    message: string | null;
    replaced: boolean;
  }>([
    { name: 'a cancelled dialog', answer: null, message: 'earlier message', replaced: false },
    {
      name: 'a file that is not an export',
      answer: '/tmp/notes.md',
      file: '# Notes\n\n## Journal\n',
      message: NOT_AN_EXPORT_MESSAGE,
      replaced: false,
    },
    {
      name: 'a failing read',
      answer: '/tmp/export.md',
      file: IMPORTED_DOCUMENT,
      fail: 'readTextFile',
      message: IMPORT_FAILED_MESSAGE,
      replaced: false,
    },
    {
      name: 'a failing dialog',
      answer: '/tmp/export.md',
      fail: 'pickOpenFile',
      message: IMPORT_FAILED_MESSAGE,
      replaced: false,
    },
    {
      name: 'an export',
      answer: '/tmp/export.md',
      file: IMPORTED_DOCUMENT,
      message: null,
      replaced: true,
    },
  ])('$name', async ({ answer, file, fail, message, replaced }) => {
    const ctx = desktop();
    ctx.host.dialogAnswers.confirm.push(true);
    ctx.host.dialogAnswers.pickOpenFile.push(answer);
    if (answer !== null && file !== undefined) ctx.host.textFiles.set(answer, file);
    if (fail !== undefined) ctx.host.failNext(fail);
    await importMarkdownFile(ctx);
    expect(ctx.store.getUi().persistError).toBe(message);
    expect(ctx.store.getState()).toEqual(
      replaced ? { ...emptyState(), journals: { '2025-01-02': 'imported day\n' } } : SAMPLE,
    );
  });

  it('asks first, keeps the journal as a recovery copy, then replaces it and says where the copy is', async () => {
    const ctx = desktop();
    ctx.host.dialogAnswers.pickOpenFile.push('/tmp/old export.md');
    ctx.host.textFiles.set('/tmp/old export.md', IMPORTED_DOCUMENT);
    ctx.host.dialogAnswers.confirm.push(true);
    await importMarkdownFile(ctx);
    expect(ctx.host.commandNames()).toEqual([
      'pick_open_file',
      'read_text_file',
      'confirm',
      'keep_recovery_copy',
      'take_recovered_copies',
    ]);
    expect(ctx.host.calls[2]?.args).toEqual({
      message:
        'Replace the whole journal with “old export.md”? The journal you have now is kept as a recovery copy.',
      accept: 'Replace',
    });
    const [copy, contents] = [...ctx.host.recoveryCopies][0] ?? [];
    expect(contents).toBe(journalToMarkdown(SAMPLE));
    // The copy is told about now, not again at the next start as a failed close.
    expect(ctx.host.unannouncedCopies).toEqual([]);
    expect(ctx.store.getState().journals).toEqual({ '2025-01-02': 'imported day\n' });
    expect(ctx.store.getUi().notice).toMatchObject({
      text: `Imported the journal from “old export.md”. The journal you had before is kept as a recovery copy in “${copy}”.`,
      lasting: true,
    });
  });

  test.each<[string, (ctx: ExchangeContext & { host: FakeHost }) => void, string]>([
    ['Cancel', (ctx) => ctx.host.dialogAnswers.confirm.push(false), 'earlier message'],
    ['a failing question', (ctx) => ctx.host.failNext('confirm'), IMPORT_FAILED_MESSAGE],
    [
      'a recovery copy that cannot be kept',
      (ctx) => {
        ctx.host.dialogAnswers.confirm.push(true);
        ctx.host.failNext('keepRecoveryCopy');
      },
      KEEP_COPY_FAILED_MESSAGE,
    ],
  ])('%s changes nothing', async (_name, arrange, message) => {
    const ctx = desktop();
    ctx.host.dialogAnswers.pickOpenFile.push('/tmp/export.md');
    ctx.host.textFiles.set('/tmp/export.md', IMPORTED_DOCUMENT);
    arrange(ctx);
    await importMarkdownFile(ctx);
    expect(ctx.store.getState()).toEqual(SAMPLE);
    expect(ctx.store.getUi().persistError).toBe(message);
    expect(ctx.store.getUi().notice).toBeNull();
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(ctx.host.filesOf(DIR)).toEqual({ ...stateToFiles(SAMPLE) });
  });

  it('does not ask when the journal holds nothing, and keeps no copy', async () => {
    const host = createFakeHost();
    const store = createJournalStore({ host, storage: null });
    store.setDataDir(DIR);
    store.hydrate({ ...emptyState(), journals: { '2025-03-14': ' \n' } });
    host.dialogAnswers.pickOpenFile.push('/tmp/export.md');
    host.textFiles.set('/tmp/export.md', IMPORTED_DOCUMENT);
    await importMarkdownFile({ store, host, page: fakePage().page });
    expect(host.commandNames()).toEqual(['pick_open_file', 'read_text_file']);
    expect(store.getUi().notice).toMatchObject({
      text: 'Imported the journal from “export.md”.',
      lasting: false,
    });
  });

  it('the write-behind then removes the files the imported journal lacks', async () => {
    const ctx = desktop();
    ctx.host.dialogAnswers.confirm.push(true);
    ctx.host.dialogAnswers.pickOpenFile.push('/tmp/export.md');
    ctx.host.textFiles.set('/tmp/export.md', '\uFEFF# Dovrel\r\n');
    await importMarkdownFile(ctx);
    expect(ctx.store.getState()).toEqual(emptyState());
    await vi.advanceTimersByTimeAsync(WRITE_DELAY_MS);
    expect(ctx.host.filesOf(DIR)).toEqual({ ...stateToFiles(emptyState()) });
  });
});

describe('importMarkdownFile without the host', () => {
  test.each<{ name: string; chosen: ChosenText; message: string | null; replaced: boolean }>([
    {
      name: 'no file chosen',
      chosen: { kind: 'cancelled' },
      message: 'earlier message',
      replaced: false,
    },
    {
      name: 'a file that cannot be read',
      chosen: { kind: 'unreadable' },
      message: IMPORT_FAILED_MESSAGE,
      replaced: false,
    },
    {
      name: 'a file that is not an export',
      chosen: { kind: 'text', text: 'just some text', name: 'notes.md' },
      message: NOT_AN_EXPORT_MESSAGE,
      replaced: false,
    },
    {
      name: 'an export',
      chosen: { kind: 'text', text: IMPORTED_DOCUMENT, name: 'export.md' },
      message: null,
      replaced: true,
    },
  ])('$name', async ({ chosen, message, replaced }) => {
    const { ctx, accepts, questions } = browser(chosen);
    await importMarkdownFile(ctx);
    expect(accepts).toEqual([MARKDOWN_ACCEPT]);
    expect(questions).toHaveLength(replaced ? 1 : 0);
    expect(ctx.store.getUi().persistError).toBe(message);
    expect(ctx.store.getState()).toEqual(
      replaced ? { ...emptyState(), journals: { '2025-01-02': 'imported day\n' } } : SAMPLE,
    );
  });
});

describe('the journal an import replaces, without the host', () => {
  const CHOSEN: ChosenText = { kind: 'text', text: IMPORTED_DOCUMENT, name: 'export.md' };

  it('is kept in local storage first, and the notice names the entry', async () => {
    const { ctx, questions, kept } = browser(CHOSEN);
    await importMarkdownFile(ctx);
    expect(questions).toEqual([[replaceQuestion('export.md'), 'Replace']]);
    expect(kept).toEqual(new Map([['dovrel.v2.replaced-1', stateToJson(SAMPLE)]]));
    expect(ctx.store.getUi().notice?.text).toBe(
      'Imported the journal from “export.md”. The journal you had before is kept in this browser’s local storage under “dovrel.v2.replaced-1”.',
    );
  });

  it('is offered as a download when local storage is full', async () => {
    const { ctx, downloads } = browser(CHOSEN, true, true);
    await importMarkdownFile(ctx);
    expect(downloads).toEqual([
      {
        fileName: 'dovrel-2025-03-14.md',
        contents: journalToMarkdown(SAMPLE),
        contentType: 'text/markdown',
      },
    ]);
    expect(ctx.store.getUi().notice?.text).toBe(
      'Imported the journal from “export.md”. The journal you had before was offered as the download “dovrel-2025-03-14.md”.',
    );
  });

  it('stays as it is when the user cancels', async () => {
    const { ctx, kept } = browser(CHOSEN, false);
    await importMarkdownFile(ctx);
    expect(ctx.store.getState()).toEqual(SAMPLE);
    expect(kept.size).toBe(0);
    expect(ctx.store.getUi()).toMatchObject({ persistError: 'earlier message', notice: null });
  });
});

describe('holdsAnything', () => {
  test.each<[string, Partial<JournalState>, boolean]>([
    ['the empty journal', {}, false],
    ['only blank days', { journals: { '2025-01-01': ' \n\t' } }, false],
    ['a day with words', { journals: { '2025-01-01': 'x' } }, true],
    ['a keyword', { keywords: ['idea'] }, true],
    ['an empty notebook', { notebooks: { idea: '' } }, true],
  ])('%s → %s', (_name, parts, holds) => {
    expect(holdsAnything({ ...emptyState(), ...parts })).toBe(holds);
  });
});
