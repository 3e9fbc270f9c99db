/**
 * Another program writing into the journal folder while the real program runs, as a sync tool
 * does: whole new texts for days the program does not have open (written directly or to a
 * temporary file renamed into place), removals of such days, and, for the days the page types
 * on, its notebooks and its sidecar, edits made elsewhere on top of what the folder holds (one
 * appended line, or a keyword added to the sidecar). Alongside, the page's own part of such a
 * run: lines typed onto the same days, clips filed into the same notebooks, keywords added.
 * Every line either side adds is unique, so `checkSharedFolder` can tell whether each version
 * survived.
 */
import {
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  renameSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { SIDECAR_NAME } from '../../store/folder';
import type { SharedFolderRecord } from './folderCheck';
import { seededRandom } from './storm';

/** Days both the page and the outside writer change. */
export const SHARED_DAYS = ['2023-01-01', '2023-01-04'];
/** A day only the page changes. */
const PAGE_DAY = '2023-01-10';
/** Days only the outside writer changes: the program never has them open. */
const OUTSIDE_DAYS = ['2022-03-01', '2022-03-02', '2022-03-03', '2022-03-04', '2022-03-05'];
const PAGE_KEYWORDS = ['idea', 'gym', 'garden'];
const OUTSIDE_KEYWORDS = ['synced', 'phone', 'laptop'];
const WORDS = ['lamp', 'call Åsa', '日記 page', 'fix the gate', 'émigré notes', 'tab\there'];

const dayPath = (date: string) => `journals/${date}.md`;

/** One operation of the page's part; the page appends to what it holds when it runs. */
export type SharedAction =
  | { readonly kind: 'type'; readonly date: string; readonly line: string }
  | { readonly kind: 'commit'; readonly date: string }
  | { readonly kind: 'keyword'; readonly name: string }
  | { readonly kind: 'notebook'; readonly slug: string; readonly line: string };

export interface SharedStep {
  readonly action: SharedAction;
  readonly delay: number;
  readonly flush: boolean;
}

/**
 * The page's part for a seed: `length` steps, each line carrying the mark "[p<tag>-<i>]". The
 * lines go to one path each: `linePaths[i]` names it (null for steps that add no line).
 */
export function planSharedSteps(
  seed: number,
  tag: string,
  length: number,
): { steps: SharedStep[]; linePaths: (string | null)[] } {
  const random = seededRandom(seed);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
  const steps: SharedStep[] = [];
  const linePaths: (string | null)[] = [];
  for (let i = 0; i < length; i += 1) {
    const mark = `[p${tag}-${i}]`;
    const roll = random();
    let action: SharedAction;
    if (roll < 0.55) {
      const date = random() < 0.8 ? pick(SHARED_DAYS) : PAGE_DAY;
      // A clip closed by an empty line is filed into its keyword's notebook.
      const line =
        random() < 0.4
          ? `/${pick(PAGE_KEYWORDS)} ${pick(WORDS)} ${mark}\n\n`
          : `${pick(WORDS)} ${mark}\n`;
      action = { kind: 'type', date, line };
      linePaths.push(dayPath(date));
    } else if (roll < 0.65) {
      action = { kind: 'commit', date: pick(SHARED_DAYS) };
      linePaths.push(null);
    } else if (roll < 0.75) {
      action = { kind: 'keyword', name: pick(PAGE_KEYWORDS) };
      linePaths.push(null);
    } else {
      const slug = pick(PAGE_KEYWORDS);
      action = { kind: 'notebook', slug, line: `2023-02-01 — ${pick(WORDS)} ${mark}\n` };
      linePaths.push(`notebooks/${slug}.md`);
    }
    const delay = random() < 0.7 ? Math.floor(random() * 40) : 250 + Math.floor(random() * 200);
    steps.push({ action, delay, flush: random() < 0.12 });
  }
  return { steps, linePaths };
}

/** The first line of each step's text: the line `checkSharedFolder` looks for. */
export function markedLine(line: string): string {
  return line.split('\n')[0] ?? '';
}

/**
 * Runs the page's part in the page through the store's own operations, without waiting for it.
 * Each typed line goes after what the page holds of the day then; after a flush that reports the
 * journal saved, the page notes the step and the keywords and filed keys it had. Setting
 * `window.__crashStormStop` ends it early, with a last flush.
 */
export const RUN_SHARED_STORM_IN_PAGE = `
  const steps = arguments[0];
  const { store, operations } = window.__dovrelStore;
  const progress = { applied: 0, flushed: 0, finished: false, error: null, keywords: [], filed: [] };
  window.__crashStorm = progress;
  const after = (text) => (text === '' || text.endsWith('\\n') ? text : text + '\\n');
  const saved = async () => {
    const state = store.getState();
    const applied = progress.applied;
    // While the outside writer holds the page's writes a flush cannot save: wait for it.
    let written = await store.flushPersist();
    for (let tries = 0; !written && store.isHoldingWrites() && tries < 20; tries += 1) {
      await new Promise((resolve) => setTimeout(resolve, 10));
      written = await store.flushPersist();
    }
    if (!written) return;
    progress.flushed = applied;
    progress.keywords = [...state.keywords];
    progress.filed = [...state.filed];
  };
  window.__crashStormStop = false;
  (async () => {
    for (let i = 0; i < steps.length && !window.__crashStormStop; i += 1) {
      const { action, delay, flush } = steps[i];
      const state = store.getState();
      switch (action.kind) {
        case 'type':
          operations.setBody(action.date, after(state.journals[action.date] ?? '') + action.line);
          break;
        case 'commit': operations.commitBody(action.date); break;
        case 'keyword': operations.addKeyword(action.name); break;
        case 'notebook':
          operations.setNotebook(action.slug, after(state.notebooks[action.slug] ?? '') + action.line);
          break;
      }
      progress.applied = i + 1;
      if (delay > 0) await new Promise((resolve) => setTimeout(resolve, delay));
      if (flush) await saved();
    }
    await saved();
    progress.finished = true;
  })().catch((error) => { progress.error = String(error); });
  return true;`;

/**
 * Holds the page's writes and waits until none is under way. The host compares a file with the
 * version the page expects and then renames its new text into place; a write landing between
 * the two is one the program cannot see (no folder offers compare-and-replace), so the writer
 * keeps its edits of the files the page writes out of that moment. Everything else, the page's
 * edits waiting for their write and the watch's events among them, runs as it would.
 */
export const HOLD_PAGE_WRITES = `
  const done = arguments[arguments.length - 1];
  const { store } = window.__dovrelStore;
  store.holdWrites(store.getDataDir());
  store.flushPersist().then(() => done(true), () => done(true));`;

/** Lets the page write again; its waiting edits go out after the usual delay. */
export const RELEASE_PAGE_WRITES = `
  const { store } = window.__dovrelStore;
  store.releaseWrites();
  store.resumeDesktopPersist();
  return true;`;

/** What an outside writer did so far, and the means to stop it. */
export interface OutsideWriter {
  /** Stops after the operation under way; resolves when it has. */
  stop(): Promise<void>;
  /** The record for `checkSharedFolder`, with the page's saved part added by the caller. */
  readonly record: {
    outsideFiles: Record<string, string | null>;
    outsideLines: Record<string, string[]>;
    keywords: string[];
  };
  /** Operations done: whole files, appended lines, removals, sidecar edits. */
  readonly counts: { whole: number; appended: number; removed: number; sidecar: number };
  /** Why the writer stopped on its own (a hold or release failed), or null. */
  failure(): string | null;
}

/**
 * Starts writing into `folder` every 20 to 120 ms, seeded; `hold` and `release` keep the page
 * from writing while a file the page writes too is edited (see `HOLD_PAGE_WRITES`). A failure of
 * `hold` (the program was killed) ends the writer.
 */
export function startOutsideWriter(
  folder: string,
  seed: number,
  tag: string,
  hold: () => Promise<unknown>,
  release: () => Promise<unknown>,
): OutsideWriter {
  const random = seededRandom(seed);
  const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
  const record: OutsideWriter['record'] = { outsideFiles: {}, outsideLines: {}, keywords: [] };
  const counts = { whole: 0, appended: 0, removed: 0, sidecar: 0 };
  let stopped = false;
  let failure: string | null = null;
  let serial = 0;

  const full = (relative: string) => path.join(folder, relative);
  const read = (relative: string): string | null => {
    try {
      return readFileSync(full(relative), 'utf8');
    } catch {
      return null;
    }
  };
  // A sync tool writes either in place or to a temporary name that it renames over the file.
  const put = (relative: string, text: string) => {
    mkdirSync(path.dirname(full(relative)), { recursive: true });
    if (random() < 0.5) {
      writeFileSync(full(relative), text);
    } else {
      const temporary = full(`${path.dirname(relative)}/.${path.basename(relative)}.sync-part`);
      writeFileSync(temporary, text);
      renameSync(temporary, full(relative));
    }
  };
  const notebooks = (): string[] => {
    try {
      return readdirSync(full('notebooks'))
        .filter((name) => /^[a-z][a-z0-9-]*\.md$/.test(name))
        .map((name) => `notebooks/${name}`);
    } catch {
      return [];
    }
  };

  const step = async () => {
    const mark = `[o${tag}-${serial++}]`;
    const roll = random();
    if (roll < 0.35) {
      const relative = dayPath(pick(OUTSIDE_DAYS));
      if (random() < 0.3 && existsSync(full(relative))) {
        rmSync(full(relative));
        record.outsideFiles[relative] = null;
        counts.removed += 1;
      } else {
        const text = `written elsewhere ${mark}\n${pick(WORDS)}\n`;
        put(relative, text);
        record.outsideFiles[relative] = text;
        counts.whole += 1;
      }
      return;
    }
    await hold();
    try {
      if (roll < 0.8) {
        const shared = roll < 0.6 ? [dayPath(pick(SHARED_DAYS))] : notebooks();
        if (shared.length === 0) return;
        const relative = pick(shared);
        const before = read(relative) ?? '';
        const line = `${relative.startsWith('notebooks/') ? '2023-02-02 — ' : ''}edited elsewhere ${mark}`;
        put(
          relative,
          `${before === '' || before.endsWith('\n') ? before : `${before}\n`}${line}\n`,
        );
        (record.outsideLines[relative] ??= []).push(line);
        counts.appended += 1;
      } else {
        const text = read(SIDECAR_NAME);
        let sidecar: { keywords?: unknown };
        try {
          sidecar = JSON.parse(text ?? '') as typeof sidecar;
        } catch {
          return;
        }
        if (!Array.isArray(sidecar.keywords)) return;
        const keyword = pick(OUTSIDE_KEYWORDS);
        if (!sidecar.keywords.includes(keyword)) sidecar.keywords.push(keyword);
        put(SIDECAR_NAME, `${JSON.stringify(sidecar, null, 2)}\n`);
        record.keywords.push(keyword);
        counts.sidecar += 1;
      }
    } finally {
      await release();
    }
  };

  const running = (async () => {
    while (!stopped) {
      await new Promise((resolve) => setTimeout(resolve, 20 + Math.floor(random() * 100)));
      if (stopped) break;
      try {
        await step();
      } catch (error) {
        // Killed under a hold or release, the program answers no more: the writer's part is over.
        if (!stopped) failure = String(error);
        stopped = true;
      }
    }
  })();
  return {
    record,
    counts,
    failure: () => failure,
    stop: async () => {
      stopped = true;
      await running;
    },
  };
}

/** The record of a run: the writer's part and the page's saved lines, keywords and filed keys. */
export function sharedRecord(
  writer: OutsideWriter['record'],
  steps: readonly SharedStep[],
  linePaths: readonly (string | null)[],
  saved: { flushed: number; keywords: readonly string[]; filed: readonly string[] },
): SharedFolderRecord {
  const savedLines: Record<string, string[]> = {};
  for (let i = 0; i < saved.flushed; i += 1) {
    const action = steps[i]?.action;
    const where = linePaths[i];
    if (where == null || action === undefined || !('line' in action)) continue;
    (savedLines[where] ??= []).push(markedLine(action.line));
  }
  return {
    outsideFiles: writer.outsideFiles,
    outsideLines: writer.outsideLines,
    savedLines,
    keywords: [...writer.keywords, ...saved.keywords],
    filed: saved.filed,
  };
}
