import { afterEach, beforeEach, describe, expect, it, test, vi } from 'vitest';
import { emptyState, type JournalState } from '../model/state';
import {
  EXPORT_FAILED_MESSAGE,
  exportMarkdown,
  IMPORT_FAILED_MESSAGE,
  importMarkdownFile,
  MARKDOWN_ACCEPT,
  NOT_AN_EXPORT_MESSAGE,
  type ExchangeContext,
} from './exchange';
import { stateToFiles } from './folder';
import { journalToMarkdown } from './markdown';
import type { ChosenText, PageFiles } from './pageFiles';
import { createJournalStore, WRITE_DELAY_MS } from './store';
import { createFakeHost, type FakeHost } from './testing/fakeHost';

const DIR = '/home/user/Dovrel';
const EXPORT_PATH = '/home/user/dovrel-2025-03-14.md';

const SAMPLE: JournalState = {
  version: 2,
  journals: { '2025-03-13': 'yesterday\n', '2025-03-14': '/idea buy a lamp\n\n' },
  keywords: ['idea'],
  notebooks: { idea: '2025-03-14 — buy a lamp\n' },
  filed: ['2025-03-14\nidea\nbuy a lamp'],
};

const IMPORTED_DOCUMENT = '# Dovrel\n\n## Journal\n\n### 2025-01-02\n\nimported day\n\n';

/** Page file facilities that record downloads and answer the chooser with `chosen`. */
function fakePage(chosen: ChosenText = { kind: 'cancelled' }) {
  const downloads: { fileName: string; contents: string; contentType: string }[] = [];
  const accepts: string[] = [];
  const page: PageFiles = {
    offerDownload: (fileName, contents, contentType) =>
      downloads.push({ fileName, contents, contentType }),
    chooseTextFile: (accept) => {
      accepts.push(accept);
      return Promise.resolve(chosen);
    },
  };
  return { page, downloads, accepts };
}

/** A desktop context whose folder holds `SAMPLE`, with the message slot preset. */
function desktop(): ExchangeContext & { host: FakeHost } {
  const host = createFakeHost();
  host.addFolder(DIR, { ...stateToFiles(SAMPLE) });
  const store = createJournalStore({ host, storage: null });
  store.setDataDir(DIR);
  store.hydrate(SAMPLE);
  store.setPersistError('earlier message');
  return { store, host, page: fakePage().page };
}

function browser(chosen?: ChosenText) {
  const store = createJournalStore({ host: null, storage: null });
  store.replaceState(SAMPLE);
  store.setPersistError('earlier message');
  const fake = fakePage(chosen);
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
    ctx.host.dialogAnswers.pickOpenFile.push(answer);
    if (answer !== null && file !== undefined) ctx.host.textFiles.set(answer, file);
    if (fail !== undefined) ctx.host.failNext(fail);
    await importMarkdownFile(ctx);
    expect(ctx.store.getUi().persistError).toBe(message);
    expect(ctx.store.getState()).toEqual(
      replaced ? { ...emptyState(), journals: { '2025-01-02': 'imported day\n' } } : SAMPLE,
    );
  });

  it('the write-behind then removes the files the imported journal lacks', async () => {
    const ctx = desktop();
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
      chosen: { kind: 'text', text: 'just some text' },
      message: NOT_AN_EXPORT_MESSAGE,
      replaced: false,
    },
    {
      name: 'an export',
      chosen: { kind: 'text', text: IMPORTED_DOCUMENT },
      message: null,
      replaced: true,
    },
  ])('$name', async ({ chosen, message, replaced }) => {
    const { ctx, accepts } = browser(chosen);
    await importMarkdownFile(ctx);
    expect(accepts).toEqual([MARKDOWN_ACCEPT]);
    expect(ctx.store.getUi().persistError).toBe(message);
    expect(ctx.store.getState()).toEqual(
      replaced ? { ...emptyState(), journals: { '2025-01-02': 'imported day\n' } } : SAMPLE,
    );
  });
});
