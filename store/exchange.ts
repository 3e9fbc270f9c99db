/**
 * Export and import of the whole journal as one Markdown document. With the host the user picks
 * the file in the native dialogs and the host reads or writes it; without the host the page
 * offers a download and uses its own file chooser. Export never changes the journal; import
 * replaces all of it, and the write-behind then brings the folder in line.
 */
import { failureMessage } from './failureMessage';
import type { HostCommands } from './hostCommands';
import { exportFileName, journalToMarkdown, markdownToState } from './markdown';
import type { PageFiles } from './pageFiles';
import type { JournalStore } from './store';

/** The store, the host (null without it) and the page's own file facilities. */
export interface ExchangeContext {
  readonly store: JournalStore;
  readonly host: HostCommands | null;
  readonly page: PageFiles;
}

export const EXPORT_FAILED_MESSAGE = 'Could not export markdown.';
export const IMPORT_FAILED_MESSAGE = 'Could not import markdown.';
export const NOT_AN_EXPORT_MESSAGE = 'That file is not a Dovrel export.';

/** The content type of the export document. */
export const MARKDOWN_TYPE = 'text/markdown';

/** What the page's file chooser accepts for an import. */
export const MARKDOWN_ACCEPT = '.md,text/markdown';

/**
 * Writes the journal the views see to one Markdown document that the user places. A cancelled
 * dialog ends silently; a success leaves the message as it was.
 */
export async function exportMarkdown({ store, host, page }: ExchangeContext): Promise<void> {
  try {
    const document = journalToMarkdown(store.getState());
    const fileName = exportFileName();
    if (host === null) {
      page.offerDownload(fileName, document, MARKDOWN_TYPE);
      return;
    }
    const path = await host.pickSaveFile(fileName);
    if (path === null) return;
    await host.writeTextFile(path, document);
  } catch (failure) {
    store.setPersistError(failureMessage(failure, EXPORT_FAILED_MESSAGE));
  }
}

/**
 * Replaces the whole journal with the one in a Markdown export that the user chooses. A
 * cancelled choice ends silently; a file that is not an export, or cannot be read, changes
 * nothing and says so.
 */
export async function importMarkdownFile({ store, host, page }: ExchangeContext): Promise<void> {
  try {
    let text: string;
    if (host !== null) {
      const path = await host.pickOpenFile();
      if (path === null) return;
      text = await host.readTextFile(path);
    } else {
      const chosen = await page.chooseTextFile(MARKDOWN_ACCEPT);
      if (chosen.kind === 'cancelled') return;
      if (chosen.kind === 'unreadable') {
        store.setPersistError(IMPORT_FAILED_MESSAGE);
        return;
      }
      text = chosen.text;
    }
    const state = markdownToState(text);
    if (state === null) {
      store.setPersistError(NOT_AN_EXPORT_MESSAGE);
      return;
    }
    store.replaceState(state);
    store.setPersistError(null);
  } catch (failure) {
    store.setPersistError(failureMessage(failure, IMPORT_FAILED_MESSAGE));
  }
}
