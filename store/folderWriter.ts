/**
 * The folder writer: brings the journal folder up to date with the state holder's journal. It
 * compares the journal with what the folder is known to hold and sends only the differences, one
 * write attempt at a time: the day and notebook files first, then the sidecar, then the removals,
 * so the files a sidecar refers to are always on disk before it. Each file is replaced only while
 * it holds the version the page last saw; files that differ were changed outside and are brought
 * in first. Whether and when an attempt starts is the write gate's to say; an attempt whose
 * generation moved on stops where it is.
 */
import { emptyState, type JournalState } from '../model/state';
import { baseName } from './baseName';
import {
  diffFiles,
  filesToState,
  samePath,
  SIDECAR_NAME,
  sidecarText,
  stateToFiles,
  type FolderFiles,
} from './folder';
import type {
  HistoryCommands,
  HostCommands,
  SharedFolderCommands,
  WriteAnswer,
} from './hostCommands';
import type { KnownVersions } from './knownVersions';
import { fileTextsAt, isJournalFilePath, mergeOutsideFiles, withFileTexts } from './outsideChanges';
import { saveFailureMessage, type HostSystem } from './saveFailure';
import { copyState, type StateHolder } from './stateHolder';
import type { WriteGate } from './writeGate';
import type { KeepReason } from './versionArchive';
import type { VersionHistory } from './versionHistory';
import type { WritingSessions } from './writingSessions';

export { WRITE_FAILED_MESSAGE } from './saveFailure';

/**
 * Shown while the journal folder is gone: it was removed or renamed while the program ran. It is
 * not made again unless the user says so.
 */
export function folderGoneMessage(folder: string): string {
  return `The journal folder “${baseName(folder)}” is gone: it was removed or renamed. Your words are kept in Dovrel, and nothing is written until you choose where the journal goes.`;
}

/** The host commands the store uses; reading single files is needed only for outside changes. */
export type StoreHost = HostCommands & Partial<SharedFolderCommands> & Partial<HistoryCommands>;

/** What the writer works with. */
export interface FolderWriterParts {
  /** The host's commands, or null without the host (then nothing is ever sent). */
  readonly host: StoreHost | null;
  readonly holder: StateHolder;
  readonly gate: WriteGate;
  readonly versions: KnownVersions;
  /** Shows the working journal and writes it after the delay (a change brought in). */
  readonly publish: () => void;
  /** The clock conflict copies are named by. */
  readonly now: () => Date;
  /** Whose error numbers the host's failures carry. */
  readonly system: HostSystem;
  /** Where the versions a write replaces are kept. */
  readonly history: VersionHistory;
  readonly sessions: WritingSessions;
  /** Called whenever versions could not be kept (the write goes on all the same). */
  readonly historyFailed: () => void;
  /** Called with the conflict copies written, path to text. */
  readonly conflictCopiesKept: (copies: Readonly<Record<string, string>>) => void;
}

/** The writer's operations. */
export interface FolderWriter {
  /** Queues one write attempt behind the others; resolves when it has ended. */
  readonly queueAttempt: () => Promise<void>;
  /** Queues bringing in files of `folder` that changed outside (see the store's operation). */
  readonly queueOutsideChanges: (folder: string, paths: readonly string[]) => Promise<void>;
  /** Whether the journal holds changes that the folder does not have yet. */
  readonly hasUnsavedChanges: () => boolean;
  /** Whether the latest write attempt failed. */
  readonly lastWriteFailed: () => boolean;
  /** Forgets what the folder holds, so the next write sends every file and the sidecar. */
  readonly markUnflushed: () => void;
  /**
   * Takes the working journal as what the folder holds (see the store's `hydrate`).
   * `folderExists` says whether the folder is there, so that finding it gone later means it was
   * removed or renamed.
   */
  readonly hydrate: (sidecarMissing: boolean, folderExists: boolean) => void;
  /**
   * Takes the files of the current journal folder as what the folder held when it was found
   * gone, when they are just that (the folder was moved, and this is it); true then. The working
   * journal stays, and its changes since are written as usual.
   */
  readonly adoptMovedFolder: (files: FolderFiles) => boolean;
  /**
   * The versions that the next write replaces at these paths (or at every path, for null) are
   * kept for this reason, whatever the writing sessions say.
   */
  readonly keepNext: (paths: readonly string[] | null, reason: KeepReason) => void;
  /** What the folder is known to hold at a journal file path, or undefined. */
  readonly savedText: (path: string) => string | undefined;
}

/** Whether two file maps hold the same paths with the same texts. */
function sameFiles(a: FolderFiles, b: FolderFiles): boolean {
  const names = Object.keys(a);
  if (names.length !== Object.keys(b).length) return false;
  return names.every((name) => Object.hasOwn(b, name) && a[name] === b[name]);
}

/**
 * The notice after outside changes met changes of the page's own: where the outside versions
 * were kept.
 */
export function conflictCopiesMessage(paths: readonly string[]): string {
  const newest = paths.at(-1) ?? '';
  if (paths.length === 1) {
    return `A page you were editing was also changed outside Dovrel. Your text stays; the other version was kept in "${newest}".`;
  }
  return `${paths.length} pages you were editing were also changed outside Dovrel. Your text stays; the other versions were kept beside them, such as "${newest}".`;
}

/** Whether a `write_files` answer says the folder had to be made. */
function madeFolder(answer: WriteAnswer): boolean {
  return answer !== null && typeof answer === 'object' && answer.createdRoot === true;
}

/** Makes the writer of a store. */
export function createFolderWriter(parts: FolderWriterParts): FolderWriter {
  const { host, holder, gate, versions, publish, now, system, history, sessions } = parts;
  // Reasons asked for by `keepNext`, by path, and for every path.
  const keepReasons = new Map<string, KeepReason>();
  let keepAllReason: KeepReason | null = null;
  // What the folder is known to hold; the next write sends what differs from it.
  let writtenBaseline: JournalState = copyState(holder.working);
  let writeChain: Promise<void> = Promise.resolve();
  let lastWriteFailed = false;
  // The next write sends the sidecar even when it did not change.
  let forceSidecar = false;
  // False once `markUnflushed` forgot what the folder holds, until a write sent everything.
  let baselineKnown = true;
  // The folder has no sidecar: the next write that sends anything brings it along.
  let sidecarMissing = false;
  // What the journal folder held when it was found gone, to know it again if it was only moved.
  let goneBaseline: JournalState | null = null;
  // The folder known to be there (read or written): were it found gone, it was removed or
  // renamed meanwhile. Null before any folder was.
  let presentFolder: string | null = holder.dataDir;
  const isPresentFolder = (dir: string): boolean =>
    presentFolder !== null && samePath(presentFolder, dir);

  const isCurrent = (generation: number): boolean => gate.generation() === generation;

  /**
   * The journal folder went away while the program ran: nothing goes there any more until the
   * user says where the journal goes (made again there, or another folder). The journal stays in
   * memory, and the next write sends all of it.
   */
  function folderGone(dir: string): void {
    versions.of(dir).clear();
    goneBaseline = baselineKnown ? writtenBaseline : null;
    markUnflushed();
    gate.hold(dir, 'gone');
    holder.persistError = folderGoneMessage(dir);
    holder.persistAction = 'folder-gone';
    holder.notify();
  }

  /** Whether the folder, known to be there, is gone now; asks the host only when it can tell. */
  async function foundGone(hostCommands: StoreHost, dir: string): Promise<boolean> {
    if (!isPresentFolder(dir) || !baselineKnown || hostCommands.readFiles === undefined) {
      return false;
    }
    // A look that fails tells nothing: the write goes ahead and reports what it meets.
    const probe = await hostCommands.readFiles(dir, []).catch(() => null);
    return probe?.missing === true;
  }

  function hasUnsavedChanges(): boolean {
    const { writes, removes } = diffFiles(writtenBaseline, holder.working, {
      alwaysSidecar: forceSidecar,
    });
    return removes.length > 0 || Object.keys(writes).length > 0;
  }

  function markUnflushed(): void {
    forceSidecar = true;
    writtenBaseline = emptyState();
    baselineKnown = false;
  }

  /**
   * Reads the named files of `dir` and brings what changed outside into the journal. Files that
   * still hold the version the page knows are passed over (the page's own writes come back this
   * way). Returns false when the generation moved on meanwhile.
   */
  async function bringInOutside(
    hostCommands: StoreHost,
    generation: number,
    dir: string,
    paths: readonly string[],
  ): Promise<boolean> {
    const relevant = [...new Set(paths)].filter(isJournalFilePath);
    if (relevant.length === 0 || hostCommands.readFiles === undefined) return true;
    const read = await hostCommands.readFiles(dir, relevant);
    if (!isCurrent(generation)) return false;
    if (read.missing === true) {
      // The whole folder went (removed or renamed): that is no deletion of the journal, and
      // whether the folder is made again is the user's to say.
      if (isPresentFolder(dir) && baselineKnown) folderGone(dir);
      else {
        versions.of(dir).clear();
        markUnflushed();
      }
      return true;
    }
    const known = versions.of(dir);
    const changed = relevant.filter((path) => {
      const version = read.versions[path];
      if (known.get(path) === version) return false;
      if (version === undefined) known.delete(path);
      else known.set(path, version);
      // A file that is not UTF-8 cannot be read: the page's text is written over it, and the
      // host keeps its bytes aside.
      return version === undefined || Object.hasOwn(read.files, path);
    });
    if (changed.length === 0) return true;

    const merge = mergeOutsideFiles(
      changed,
      fileTextsAt(writtenBaseline, changed),
      fileTextsAt(holder.working, changed),
      read.files,
      now(),
    );
    // The outside's texts come in at once, before anything is awaited: a key typed meanwhile
    // into one of these files must land on the text it was typed over. Our text they replace is
    // kept in the history (from memory, so the order does not matter), and the outside's
    // versions that meet changes of ours become conflict copies.
    const taken = Object.keys(merge.take).filter((path) => path !== SIDECAR_NAME);
    const replaced = fileTextsAt(holder.working, taken);
    const ours = Object.fromEntries(
      Object.entries(replaced).filter(([path, text]) => merge.take[path] !== text),
    );
    writtenBaseline = withFileTexts(writtenBaseline, merge.seen);
    if (merge.rewriteSidecar) forceSidecar = true;
    if (Object.keys(merge.take).length > 0) {
      holder.working = withFileTexts(holder.working, merge.take);
      holder.show();
    }
    for (const path of taken) sessions.forget(path);
    await keepVersions(ours, 'outside');
    if (!isCurrent(generation)) return false;
    const copies = await keepConflictCopies(hostCommands, generation, dir, merge.copies);
    if (!isCurrent(generation)) return false;
    const written = Object.keys(copies);
    if (written.length > 0) {
      holder.folderNotice = conflictCopiesMessage(written.map((p) => `${dir}/${p}`));
      parts.conflictCopiesKept(copies);
    }
    return true;
  }

  /** Keeps versions in the history; a failure is told and never stops the write. */
  async function keepVersions(
    files: Readonly<Record<string, string>>,
    reason: KeepReason,
  ): Promise<void> {
    if (Object.keys(files).length === 0) return;
    if (!(await history.keep(files, reason))) parts.historyFailed();
  }

  /**
   * Keeps the versions a write is about to replace or remove: at the start of a writing session
   * of the file, or for the reason `keepNext` gave. `texts` are the new texts (null: removed).
   */
  async function keepReplaced(
    base: JournalState,
    texts: Readonly<Record<string, string | null>>,
  ): Promise<void> {
    const at = now().getTime();
    const paths = Object.keys(texts).filter(isJournalFilePath);
    const before = fileTextsAt(base, paths);
    const groups = new Map<KeepReason, Record<string, string>>();
    for (const path of paths) {
      if (path === SIDECAR_NAME) continue;
      const starts = sessions.wrote(path, at);
      const reason = keepReasons.get(path) ?? keepAllReason ?? (starts ? 'writing' : null);
      const old = before[path];
      if (reason === null || old === undefined || old === texts[path]) continue;
      const group = groups.get(reason) ?? {};
      group[path] = old;
      groups.set(reason, group);
    }
    for (const path of paths) keepReasons.delete(path);
    keepAllReason = null;
    for (const [reason, files] of groups) await keepVersions(files, reason);
  }

  /** Writes conflict copies under names not taken yet; answers the texts written by path. */
  async function keepConflictCopies(
    hostCommands: StoreHost,
    generation: number,
    dir: string,
    copies: Readonly<Record<string, string>>,
  ): Promise<Record<string, string>> {
    const written: Record<string, string> = {};
    for (const [path, text] of Object.entries(copies)) {
      for (let attempt = 1; attempt <= 20; attempt++) {
        const name =
          attempt === 1
            ? path
            : path.replace(/(\.conflict-[0-9-]+?)(\.[a-z]+)$/, `$1-${attempt}$2`);
        const answer = await hostCommands.writeFiles(dir, { [name]: text }, { [name]: null });
        if (!isCurrent(generation)) return written;
        if ((answer?.differ ?? []).length === 0) {
          written[name] = text;
          break;
        }
      }
    }
    return written;
  }

  /** Puts `step` in turn after every attempt queued before it. */
  function enqueue(step: () => Promise<void>): Promise<void> {
    const attempt = writeChain.then(step);
    // An attempt never rejects, but the chain must survive even if one did.
    writeChain = attempt.catch(() => undefined);
    return writeChain;
  }

  async function writeAttempt(hostCommands: HostCommands): Promise<void> {
    const dir = holder.dataDir;
    if (dir === null || gate.isHeld()) return;
    const generation = gate.generation();
    // States are immutable values, so holding them is as good as copying them.
    const base = writtenBaseline;
    const next = holder.working;
    let sent = false;
    try {
      const { writes, removes } = diffFiles(base, next, { alwaysSidecar: forceSidecar });
      const files: Record<string, string> = { ...writes };
      let sidecar = Object.hasOwn(files, SIDECAR_NAME) ? files[SIDECAR_NAME] : undefined;
      delete files[SIDECAR_NAME];
      const ordinary: FolderFiles = files;
      const hasOrdinary = Object.keys(ordinary).length > 0;
      if (!hasOrdinary && sidecar === undefined && removes.length === 0) return;
      // A folder without a sidecar would read as damaged at the next start: it gets one now.
      if (sidecar === undefined && sidecarMissing) sidecar = sidecarText(next.keywords, next.filed);

      const sendsEverything = !baselineKnown;
      if (await foundGone(hostCommands, dir)) {
        if (isCurrent(generation)) folderGone(dir);
        return;
      }
      if (!isCurrent(generation)) return;
      let folderMade = false;
      sent = true;
      // Each file is replaced or removed only while it holds what the page last saw; the others
      // differ, and the sidecar waits until they are brought in.
      const differ: string[] = [];
      // What this attempt put in place (null: removed), path by path.
      const written: Record<string, string | null> = {};
      const replacing: Record<string, string | null> = { ...ordinary };
      for (const path of removes) replacing[path] = null;
      await keepReplaced(base, replacing);
      if (!isCurrent(generation)) return;
      if (hasOrdinary) {
        const answer = await hostCommands.writeFiles(
          dir,
          ordinary,
          versions.expected(dir, Object.keys(ordinary)),
        );
        if (!isCurrent(generation)) return;
        folderMade = madeFolder(answer);
        // A folder made anew holds only this batch: every other version known is gone with it.
        if (folderMade) versions.of(dir).clear();
        versions.learn(dir, answer?.versions);
        differ.push(...(answer?.differ ?? []));
        for (const [path, text] of Object.entries(ordinary)) {
          if (!differ.includes(path)) written[path] = text;
        }
      }
      if (!isCurrent(generation)) return;
      if (sidecar !== undefined && differ.length === 0) {
        const answer = await hostCommands.writeFiles(
          dir,
          { [SIDECAR_NAME]: sidecar },
          versions.expected(dir, [SIDECAR_NAME]),
        );
        if (!isCurrent(generation)) return;
        if (madeFolder(answer)) versions.of(dir).clear();
        folderMade = madeFolder(answer) || folderMade;
        versions.learn(dir, answer?.versions);
        const sidecarDiffers = (answer?.differ ?? []).length > 0;
        if (sidecarDiffers) differ.push(SIDECAR_NAME);
        else written[SIDECAR_NAME] = sidecar;
      }
      if (!isCurrent(generation)) return;
      if (removes.length > 0 && differ.length === 0) {
        const answer = await hostCommands.removeFiles(
          dir,
          removes,
          versions.expected(dir, removes),
        );
        if (!isCurrent(generation)) return;
        const kept = answer?.differ ?? [];
        for (const path of removes) {
          if (kept.includes(path)) continue;
          versions.of(dir).delete(path);
          written[path] = null;
        }
        differ.push(...kept);
      }
      if (!isCurrent(generation)) return;

      if (differ.length > 0) {
        // What was written is on disk; the files that differ come in, and what remains of the
        // journal is written after that.
        writtenBaseline = withFileTexts(base, written);
        if (!(await bringInOutside(hostCommands, generation, dir, differ))) return;
        lastWriteFailed = false;
        holder.persistError = null;
        gate.schedule();
        return;
      }

      writtenBaseline = next;
      if (sidecar !== undefined) sidecarMissing = false;
      forceSidecar = false;
      lastWriteFailed = false;
      holder.persistError = null;
      if (sendsEverything) baselineKnown = true;
      const wasThere = isPresentFolder(dir);
      presentFolder = dir;
      if (folderMade && !sendsEverything) {
        // The folder went between the look and the write (removed or renamed meanwhile) and now
        // holds only this write's files. Known to be there, it is the user's to say where the
        // rest goes; one that was not there yet (a first start) simply receives all of it.
        if (wasThere) folderGone(dir);
        else {
          markUnflushed();
          gate.schedule();
        }
      }
    } catch (failure) {
      // An error raised by the comparison itself counts as a failed attempt as well.
      sent = true;
      if (isCurrent(generation)) {
        lastWriteFailed = true;
        holder.persistError = saveFailureMessage(failure, system);
        holder.persistAction = 'retry';
      }
    } finally {
      if (sent) holder.notify();
    }
  }

  async function outsideChangesStep(
    hostCommands: StoreHost,
    generation: number,
    folder: string,
    paths: readonly string[],
  ): Promise<void> {
    const dir = holder.dataDir;
    if (!isCurrent(generation) || dir === null || !samePath(folder, dir)) return;
    if (!gate.isOpen()) return;
    const before = {
      working: holder.working,
      writtenBaseline,
      folderNotice: holder.folderNotice,
      forceSidecar,
    };
    try {
      if (!(await bringInOutside(hostCommands, generation, dir, paths))) return;
    } catch {
      // The next write finds what differs and brings it in then.
      return;
    }
    if (holder.working !== before.working) {
      publish();
      return;
    }
    const moved =
      writtenBaseline !== before.writtenBaseline ||
      holder.folderNotice !== before.folderNotice ||
      forceSidecar !== before.forceSidecar;
    if (!moved) return;
    // The folder now holds other texts than the journal (kept both ways): ours go there.
    if (gate.isOpen() && hasUnsavedChanges()) gate.schedule();
    holder.notify();
  }

  return {
    queueAttempt() {
      if (host === null) return Promise.resolve();
      return enqueue(() => writeAttempt(host));
    },
    queueOutsideChanges(folder, paths) {
      if (host === null) return Promise.resolve();
      const generation = gate.generation();
      return enqueue(() => outsideChangesStep(host, generation, folder, paths));
    },
    hasUnsavedChanges,
    lastWriteFailed: () => lastWriteFailed,
    markUnflushed,
    adoptMovedFolder(files) {
      const known = goneBaseline;
      if (known === null || holder.dataDir === null) return false;
      const found = filesToState(files);
      if (found.sidecar !== 'ok' || !sameFiles(stateToFiles(found.state), stateToFiles(known))) {
        return false;
      }
      // The folder holds just what the gone one held: it is that folder, moved. What the page
      // changed since then goes there like any change.
      writtenBaseline = known;
      goneBaseline = null;
      baselineKnown = true;
      forceSidecar = false;
      presentFolder = holder.dataDir;
      return true;
    },
    keepNext(paths, reason) {
      if (paths === null) keepAllReason = reason;
      else for (const path of paths) keepReasons.set(path, reason);
    },
    savedText: (path) => fileTextsAt(writtenBaseline, [path])[path],
    hydrate(missing, exists) {
      sessions.endAll();
      goneBaseline = null;
      sidecarMissing = missing;
      presentFolder = exists ? holder.dataDir : null;
      writtenBaseline = copyState(holder.working);
      forceSidecar = false;
      lastWriteFailed = false;
      baselineKnown = true;
    },
  };
}
