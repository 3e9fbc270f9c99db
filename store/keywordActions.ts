/**
 * Taking a keyword out of the journal and deleting a notebook: the two operations that undo what
 * a person set up. Each asks first and says what follows; a notebook is deleted only once a copy
 * of it was kept (with the host as a recovery file, without it in local storage), and the notice
 * afterwards names the copy.
 */
import { emptyState, normalizeSlug, stateToJson, writeNotebook } from '../model/state';
import { memberText } from '../model/textMap';
import type { QuestionCommands, RecoveryCommands } from './hostCommands';
import { journalToMarkdown } from './markdown';
import type { PageFiles } from './pageFiles';
import { recoveredCopiesMessage } from './recovery';
import type { JournalStore } from './store';

/** The store, the host (null without it) and the page's own facilities. */
export interface KeywordActionContext {
  readonly store: JournalStore;
  readonly host: (RecoveryCommands & QuestionCommands) | null;
  readonly page: Pick<PageFiles, 'confirm' | 'keepReplacedJournal'>;
}

/** The question before a keyword is removed. */
export function removeKeywordQuestion(slug: string): string {
  return `Remove /${slug}? Its clips stay in their days as plain text, and its notebook stays under Notebooks. Nothing in your files changes.`;
}

/** The label of the button that removes the keyword. */
export const REMOVE_LABEL = 'Remove';

/** Said after a keyword was removed. */
export function removedKeywordNotice(slug: string): string {
  return `Removed /${slug}. Add it again to make its clips clips again; none is filed twice.`;
}

/** The question before a notebook is deleted. */
export function deleteNotebookQuestion(slug: string): string {
  return `Delete the notebook /${slug}? Its file is deleted; a copy is kept for you first.`;
}

/** The label of the button that deletes the notebook. */
export const DELETE_LABEL = 'Delete';

/** Said after a notebook was deleted, naming where its copy is. */
export function deletedNotebookNotice(slug: string, kept: DeletedCopy): string {
  const done = `Deleted the notebook /${slug}.`;
  return kept.kind === 'file'
    ? `${done} A copy was kept in “${kept.where}”.`
    : `${done} A copy was kept in this browser’s local storage under “${kept.where}”.`;
}

/** Shown when no copy of the notebook could be kept, so it was not deleted. */
export const KEEP_NOTEBOOK_FAILED_MESSAGE =
  'Could not keep a copy of the notebook, so it was not deleted.';

/** Where the copy of a deleted notebook is: a recovery file of the host or a storage entry. */
export interface DeletedCopy {
  readonly kind: 'file' | 'storage';
  readonly where: string;
}

function ask(context: KeywordActionContext, question: string, accept: string): Promise<boolean> {
  return context.host !== null
    ? context.host.confirm(question, accept)
    : context.page.confirm(question, accept);
}

/**
 * Removes the keyword from the journal once the user agrees. True when it was removed. A
 * failed question counts as no.
 */
export async function removeKeyword(context: KeywordActionContext, name: string): Promise<boolean> {
  const slug = normalizeSlug(name);
  if (!context.store.getState().keywords.includes(slug)) return false;
  const yes = await ask(context, removeKeywordQuestion(slug), REMOVE_LABEL).catch(() => false);
  if (!yes || !context.store.saveRemovedKeyword(slug)) return false;
  context.store.announce(removedKeywordNotice(slug));
  return true;
}

/**
 * Deletes the notebook once the user agrees and a copy of it was kept: an export document that
 * holds this notebook alone, so it can be read and imported again. True when it was deleted.
 */
export async function deleteNotebook(
  context: KeywordActionContext,
  name: string,
): Promise<boolean> {
  const { store, host, page } = context;
  const slug = normalizeSlug(name);
  const text = memberText(store.getState().notebooks, slug);
  if (text === undefined) return false;
  const yes = await ask(context, deleteNotebookQuestion(slug), DELETE_LABEL).catch(() => false);
  if (!yes) return false;
  const alone = writeNotebook(
    emptyState(),
    slug,
    memberText(store.getState().notebooks, slug) ?? text,
  );
  let kept: DeletedCopy;
  try {
    if (host !== null) {
      const path = await host.keepRecoveryCopy(journalToMarkdown(alone));
      // The host lists every copy for the next start's notice about failed closes; this one is
      // named now, so it is taken off that list.
      const others = (await host.takeRecoveredCopies().catch(() => [])).filter((p) => p !== path);
      const notice = recoveredCopiesMessage(others);
      if (notice !== null) store.setPersistError(notice);
      kept = { kind: 'file', where: path };
    } else {
      const key = page.keepReplacedJournal(stateToJson(alone));
      if (key === null) throw new Error(KEEP_NOTEBOOK_FAILED_MESSAGE);
      kept = { kind: 'storage', where: key };
    }
  } catch {
    store.setPersistError(KEEP_NOTEBOOK_FAILED_MESSAGE);
    return false;
  }
  if (!store.saveDeletedNotebook(slug)) return false;
  store.announce(deletedNotebookNotice(slug, kept), { lasting: true });
  return true;
}
