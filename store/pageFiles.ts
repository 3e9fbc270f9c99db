/**
 * The browser's own ways of handing a file to the user and taking one from them, used for export
 * and import when the page runs without the host: a download, the page's file chooser, the page's
 * own question and a local storage entry for the journal an import replaces.
 */
import { askOnPage } from './pageQuestion';
import { STORAGE_KEY } from './store';
import { keepUnderNewKey } from './storageCopy';

/** What the page's file chooser gave: nothing, a file's text, or a file that could not be read. */
export type ChosenText =
  | { readonly kind: 'cancelled' }
  | { readonly kind: 'text'; readonly text: string; readonly name: string }
  | { readonly kind: 'unreadable' };

/** The page's file facilities. */
export interface PageFiles {
  /** Offers the text as a download under the file name, with the content type. */
  offerDownload(fileName: string, contents: string, contentType: string): void;
  /** Lets the user choose one file of the accepted kinds and reads it as text. */
  chooseTextFile(accept: string): Promise<ChosenText>;
  /** Asks a yes-or-no question in the page's own dialog; true for the `accept` button. */
  confirm(message: string, accept: string): Promise<boolean>;
  /**
   * Keeps a journal's stored form under a local storage key of its own that nothing else writes;
   * answers the key, or null when it could not be kept (no storage, or storage full).
   */
  keepReplacedJournal(json: string): string | null;
}

/** Prefix of the local storage key a journal replaced by an import is kept under. */
export const REPLACED_STORAGE_PREFIX = `${STORAGE_KEY}.replaced-`;

// Long enough for the browser to have taken the download over.
const REVOKE_DELAY_MS = 60_000;

/** The page's file facilities in a browser: an anchor download and a file input. */
export const browserPageFiles: PageFiles = {
  offerDownload(fileName, contents, contentType) {
    const url = URL.createObjectURL(new Blob([contents], { type: contentType }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), REVOKE_DELAY_MS);
  },

  chooseTextFile(accept) {
    return new Promise((resolve) => {
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = accept;
      input.addEventListener(
        'change',
        () => {
          const file = input.files?.[0];
          if (file === undefined) {
            resolve({ kind: 'cancelled' });
            return;
          }
          file.text().then(
            (text) => resolve({ kind: 'text', text, name: file.name }),
            () => resolve({ kind: 'unreadable' }),
          );
        },
        { once: true },
      );
      input.addEventListener('cancel', () => resolve({ kind: 'cancelled' }), { once: true });
      input.click();
    });
  },

  confirm: askOnPage,

  keepReplacedJournal(json) {
    try {
      return keepUnderNewKey(window.localStorage, REPLACED_STORAGE_PREFIX, json, new Date());
    } catch {
      // Reading the property itself throws where storage is refused.
      return null;
    }
  },
};
