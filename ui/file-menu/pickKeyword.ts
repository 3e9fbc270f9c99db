import type { SlashTrigger } from '../../model/clips';
import type { EditResult } from '../editor/clipKeys';

/** Where the typed slash and query end: just after the last query character. */
function triggerEnd(trigger: SlashTrigger): number {
  return trigger.slashIndex + 1 + trigger.query.length;
}

/**
 * The text after a keyword is picked from the menu: the typed slash and query become the slug's
 * token followed by one space, on a line of its own (a line feed goes before it unless the slash
 * already starts a line). The caret goes just after the inserted space, where the thought begins.
 */
export function pickKeyword(text: string, trigger: SlashTrigger, slug: string): EditResult {
  const { slashIndex } = trigger;
  const atLineStart = slashIndex === 0 || text[slashIndex - 1] === '\n';
  const insertion = `${atLineStart ? '' : '\n'}/${slug} `;
  return {
    text: text.slice(0, slashIndex) + insertion + text.slice(triggerEnd(trigger)),
    caret: slashIndex + insertion.length,
  };
}

/** The text after Escape closes the menu: the slash and the query removed, the caret at the slash. */
export function dismissTrigger(text: string, trigger: SlashTrigger): EditResult {
  return {
    text: text.slice(0, trigger.slashIndex) + text.slice(triggerEnd(trigger)),
    caret: trigger.slashIndex,
  };
}
