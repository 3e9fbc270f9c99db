/**
 * Export and import of the whole journal as one Markdown document. With the host the user picks
 * the file in the native dialogs and the host reads or writes it; without the host the page
 * offers a download and uses its own file chooser. Export never changes the journal; import
 * replaces all of it, and the write-behind then brings the folder in line.
 */
import { isBlank, stateToJson, type JournalState } from '../model/state';
import { baseName } from './baseName';
import { failureMessage } from './failureMessage';
import type { HostCommands, QuestionCommands, RecoveryCommands } from './hostCommands';
import { exportFileName, journalToMarkdown, markdownToState } from './markdown';
import type { PageFiles } from './pageFiles';
import { recoveredCopiesMessage } from './recovery';
import type { JournalStore } from './store';

/** The store, the host (null without it) and the page's own file facilities. */
export interface ExchangeContext {
  readonly store: JournalStore;
  readonly host: (HostCommands & RecoveryCommands & QuestionCommands) | null;
  readonly page: PageFiles;
}

export const EXPORT_FAILED_MESSAGE = 'Could not export markdown.';
export const IMPORT_FAILED_MESSAGE = 'Could not import markdown.';
export const NOT_AN_EXPORT_MESSAGE = 'That file is not a Dovrel export.';

/** The content type of the export document. */
export const MARKDOWN_TYPE = 'text/markdown';

/** What the page's file chooser accepts for an import. */
export const MARKDOWN_ACCEPT = '.md,text/markdown';

/** The question an import asks before it replaces a journal that holds anything. */
export function replaceQuestion(fileName: string): string {
  return `Replace the whole journal with “${fileName}”? The journal you have now is kept as a recovery copy.`;
}

/** The label of the button that lets an import replace the journal. */
export const REPLACE_LABEL = 'Replace';

/** Shown when the journal an import would replace could not be kept, so nothing is imported. */
export const KEEP_COPY_FAILED_MESSAGE =
  'Could not keep a copy of the journal you have now, so nothing was imported.';

/** Said after an export. */
export function exportedNotice(fileName: string): string {
  return `Exported the journal to “${fileName}”.`;
}

/** Said after an import; `kept` tells where the journal it replaced is, when there was one. */
export function importedNotice(fileName: string, kept: KeptCopy | null): string {
  const done = `Imported the journal from “${fileName}”.`;
  if (kept === null) return done;
  switch (kept.kind) {
    case 'file':
      return `${done} The journal you had before is kept as a recovery copy in “${kept.where}”.`;
    case 'storage':
      return `${done} The journal you had before is kept in this browser’s local storage under “${kept.where}”.`;
    case 'download':
      return `${done} The journal you had before was offered as the download “${kept.where}”.`;
  }
}

/** Where the journal an import replaced was kept. */
export interface KeptCopy {
  /** A recovery file of the host, a local storage entry, or a download offered to the user. */
  readonly kind: 'file' | 'storage' | 'download';
  /** The file's path, the storage key or the download's file name. */
  readonly where: string;
}

/** Whether a journal holds anything an import would throw away. */
export function holdsAnything(state: JournalState): boolean {
  return (
    state.keywords.length > 0 ||
    state.filed.length > 0 ||
    Object.keys(state.notebooks).length > 0 ||
    Object.values(state.journals).some((text) => !isBlank(text))
  );
}

/**
 * Writes the journal the views see to one Markdown document that the user places. A cancelled
 * dialog ends silently; a success leaves the message as it was and says where the file went.
 */
export async function exportMarkdown({ store, host, page }: ExchangeContext): Promise<void> {
  try {
    const document = journalToMarkdown(store.getState());
    const fileName = exportFileName();
    if (host === null) {
      page.offerDownload(fileName, document, MARKDOWN_TYPE);
      store.announce(exportedNotice(fileName));
      return;
    }
    const path = await host.pickSaveFile(fileName);
    if (path === null) return;
    await host.writeTextFile(path, document);
    store.announce(exportedNotice(baseName(path)));
  } catch (failure) {
    store.setPersistError(failureMessage(failure, EXPORT_FAILED_MESSAGE));
  }
}

/** The chosen export document and its file name, or null when the user chose nothing. */
async function chooseDocument({
  store,
  host,
  page,
}: ExchangeContext): Promise<{ text: string; name: string } | null> {
  if (host !== null) {
    const path = await host.pickOpenFile();
    if (path === null) return null;
    return { text: await host.readTextFile(path), name: baseName(path) };
  }
  const chosen = await page.chooseTextFile(MARKDOWN_ACCEPT);
  if (chosen.kind === 'cancelled') return null;
  if (chosen.kind === 'unreadable') {
    store.setPersistError(IMPORT_FAILED_MESSAGE);
    return null;
  }
  return { text: chosen.text, name: chosen.name };
}

/**
 * Keeps the journal as it is now: with the host as a recovery file, without it as a local
 * storage entry, or, when storage is full, as a download of its export. Null when no copy could
 * be made.
 */
async function keepCurrentJournal({
  store,
  host,
  page,
}: ExchangeContext): Promise<KeptCopy | null> {
  const state = store.getState();
  if (host !== null) {
    const path = await host.keepRecoveryCopy(journalToMarkdown(state));
    // The host notes every copy for the next start's notice about failed closes; this one is
    // told about now, so it is taken off that list. Copies of failed closes found there too
    // still get their notice.
    const others = (await host.takeRecoveredCopies().catch(() => [])).filter((p) => p !== path);
    const notice = recoveredCopiesMessage(others);
    if (notice !== null) store.setPersistError(notice);
    return { kind: 'file', where: path };
  }
  const key = page.keepReplacedJournal(stateToJson(state));
  if (key !== null) return { kind: 'storage', where: key };
  const fileName = exportFileName();
  page.offerDownload(fileName, journalToMarkdown(state), MARKDOWN_TYPE);
  return { kind: 'download', where: fileName };
}

/**
 * Replaces the whole journal with the one in a Markdown export that the user chooses. A
 * cancelled choice ends silently; a file that is not an export, or cannot be read, changes
 * nothing and says so. A journal that holds anything is replaced only when the user agrees, and
 * only after a copy of it was kept; the notice afterwards says where.
 */
export async function importMarkdownFile(context: ExchangeContext): Promise<void> {
  const { store, host, page } = context;
  try {
    const chosen = await chooseDocument(context);
    if (chosen === null) return;
    const state = markdownToState(chosen.text);
    if (state === null) {
      store.setPersistError(NOT_AN_EXPORT_MESSAGE, 'choose-file');
      return;
    }
    let kept: KeptCopy | null = null;
    if (holdsAnything(store.getState())) {
      const question = replaceQuestion(chosen.name);
      const yes =
        host !== null
          ? await host.confirm(question, REPLACE_LABEL)
          : await page.confirm(question, REPLACE_LABEL);
      if (!yes) return;
      try {
        kept = await keepCurrentJournal(context);
      } catch {
        store.setPersistError(KEEP_COPY_FAILED_MESSAGE);
        return;
      }
    }
    store.replaceState(state, 'import');
    store.setPersistError(null);
    store.announce(importedNotice(chosen.name, kept), { lasting: kept !== null });
  } catch (failure) {
    store.setPersistError(failureMessage(failure, IMPORT_FAILED_MESSAGE));
  }
}
