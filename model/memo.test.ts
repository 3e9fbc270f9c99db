import { describe, expect, test } from 'vitest';
import { makeFiledKey } from './clips';
import { applyJournalWithFiling, applyOpenClipFiling } from './filing';
import { forgetMemos } from './memo';
import { emptyState, type JournalState } from './state';

const DAY = '2025-03-14';

/** A day typed key by key: a clip closed, its words edited, another clip typed after it. */
function typing(): string[] {
  const texts: string[] = [];
  const final = '/idea buy a lamp\n\n/work fix the sink\nand the tap\n\nmore';
  for (let i = 1; i <= final.length; i++) texts.push(final.slice(0, i));
  // Then the first clip's words edited in place, a letter at a time.
  const edited = final.replace('lamp', 'lamps');
  texts.push(edited, edited.replace('lamps', 'lamp'), edited);
  return texts;
}

function run(forgetEachTime: boolean): JournalState {
  let state: JournalState = { ...emptyState(), keywords: ['idea', 'work'] };
  let previous = '';
  for (const text of typing()) {
    if (forgetEachTime) forgetMemos();
    state = applyJournalWithFiling(state, DAY, previous, text);
    previous = text;
  }
  if (forgetEachTime) forgetMemos();
  return applyOpenClipFiling(state, DAY, previous).state;
}

describe('the model memories', () => {
  test('only save work: forgetting them before every step gives the same journal', () => {
    const remembered = run(false);
    expect(run(true)).toEqual(remembered);
    expect(remembered.filed).toContain(makeFiledKey(DAY, 'idea', 'buy a lamps'));
  });
});
