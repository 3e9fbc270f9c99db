import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { makeFiledKey } from '../model/clips';
import { emptyState, type JournalState } from '../model/state';
import { stateToFiles } from './folder';
import { createJournalStore, WRITE_DELAY_MS, type JournalStore } from './store';
import { createFakeHost, type FakeHost } from './testing/fakeHost';

const DIR = '/home/user/Dovrel';
const DAY = '2024-05-02';

/** The journal the folder holds when each situation starts. */
const START: JournalState = {
  ...emptyState(),
  journals: { [DAY]: 'morning\n' },
  keywords: ['idea'],
  notebooks: { idea: '2024-05-01 — an old thought\n\n' },
  filed: [makeFiledKey('2024-05-01', 'idea', 'an old thought')],
};

interface Situation {
  /** What happens before the write: the page's change, and what the folder meets meanwhile. */
  readonly act: (store: JournalStore, host: FakeHost) => void;
  /** The commands the write sends, in order (looks at the folder left out). */
  readonly sends: readonly string[];
  /** Files of the folder afterwards that the situation is about (null: no such file). */
  readonly files: Readonly<Record<string, string | null>>;
  /** The message of the persistence subsystem afterwards, as the start of its text. */
  readonly message?: string;
  /** The text of the one conflict copy the folder then holds beside the day. */
  readonly conflictCopyOf?: string;
}

const situations: Record<string, Situation> = {
  'a day edited': {
    act: (store) => store.saveJournal(DAY, 'morning and noon\n'),
    sends: ['write_files'],
    files: { [`journals/${DAY}.md`]: 'morning and noon\n' },
  },
  'a clip filed: the day and the notebook in one call, then the sidecar alone': {
    act: (store) => store.saveJournal(DAY, 'morning\n/idea buy a lamp\n\n'),
    sends: ['write_files', 'write_files'],
    files: {
      [`journals/${DAY}.md`]: 'morning\n/idea buy a lamp\n\n',
      'notebooks/idea.md': '2024-05-01 — an old thought\n\n2024-05-02 — buy a lamp\n\n',
    },
  },
  'a day emptied: its file removed': {
    act: (store) => store.saveJournal(DAY, '   '),
    sends: ['remove_files'],
    files: { [`journals/${DAY}.md`]: null },
  },
  'a change undone before the write: nothing sent': {
    act: (store) => (store.saveJournal(DAY, 'noon\n'), store.saveJournal(DAY, 'morning\n')),
    sends: [],
    files: { [`journals/${DAY}.md`]: 'morning\n' },
  },
  'a write the disk refuses: the words stay, the message says so': {
    act: (store, host) => (host.failNext('writeFiles'), store.saveJournal(DAY, 'noon\n')),
    sends: ['write_files'],
    files: { [`journals/${DAY}.md`]: 'morning\n' },
    message: 'Could not save',
  },
  'the day changed outside too: the page’s words in the day, the other’s set aside': {
    act: (store, host) => {
      host.folders.get(DIR)!.set(`journals/${DAY}.md`, 'written elsewhere\n');
      store.saveJournal(DAY, 'typed here\n');
    },
    // Refused where the file differs; the other's text is read and set aside; then the day.
    sends: ['write_files', 'write_files', 'write_files'],
    files: { [`journals/${DAY}.md`]: 'typed here\n' },
    conflictCopyOf: 'written elsewhere\n',
  },
  'a notebook changed outside only: taken in, the page’s day still written': {
    act: (store, host) => {
      host.folders.get(DIR)!.set('notebooks/idea.md', 'my own notes\n');
      store.saveJournal(DAY, 'noon\n');
    },
    sends: ['write_files'],
    files: { [`journals/${DAY}.md`]: 'noon\n', 'notebooks/idea.md': 'my own notes\n' },
  },
  'the folder gone since it was read: nothing written, nothing made again': {
    act: (store, host) => (host.folders.delete(DIR), store.saveJournal(DAY, 'noon\n')),
    sends: [],
    files: { [`journals/${DAY}.md`]: null },
    message: 'The journal folder “Dovrel” is gone',
  },
};

describe('the folder writer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each(Object.entries(situations))('%s', async (_, situation) => {
    const host = createFakeHost();
    host.addFolder(DIR, { ...stateToFiles(START) });
    const store = createJournalStore({ host, storage: null });
    store.setDataDir(DIR);
    store.hydrate(START, { versions: host.versionsOf(DIR) });
    situation.act(store, host);
    // Long enough for what a write meets to be brought in and written in turn.
    await vi.advanceTimersByTimeAsync(4 * WRITE_DELAY_MS);
    const sent = host
      .plainCalls()
      .map((call) => call.command)
      .filter((command) => command !== 'read_files');
    expect(sent).toEqual(situation.sends);
    const files = host.filesOf(DIR) ?? {};
    for (const [path, text] of Object.entries(situation.files)) {
      expect(files[path] ?? null, path).toBe(text);
    }
    const copies = Object.entries(files).filter(([path]) => path.includes('.conflict-'));
    expect(copies.map(([, text]) => text)).toEqual(
      situation.conflictCopyOf === undefined ? [] : [situation.conflictCopyOf],
    );
    const message = store.getUi().persistError;
    if (situation.message === undefined) expect(message).toBeNull();
    else expect(message ?? '').toContain(situation.message);
  });
});
