/**
 * Generators of journal states for the property tests of the folder and Markdown formats. Only
 * tests import this module.
 */
import fc from 'fast-check';
import type { FiledKey } from '../model/clips';
import { isBlank, isReservedSlug, type JournalState } from '../model/state';

/** A valid date key: a real day from the year 1000 to 9999. */
export const dateKeyArb: fc.Arbitrary<string> = fc
  .date({
    min: new Date(Date.UTC(1000, 0, 1)),
    max: new Date(Date.UTC(9999, 11, 31)),
    noInvalidDate: true,
  })
  .map((moment) => moment.toISOString().slice(0, 10));

/** A normalised slug; names that are also members of every object's prototype come up often. */
export const slugArb: fc.Arbitrary<string> = fc.oneof(
  fc.stringMatching(/^[a-z][a-z0-9]{0,5}(?:-[a-z0-9]{1,3}){0,2}$/),
  fc.constantFrom('idea', 'work-log', 'constructor', 'tostring', 'valueof', 'con', 'com1'),
);

/** One character of journal text: anything but a carriage return, with the awkward ones often. */
const textUnit: fc.Arbitrary<string> = fc.oneof(
  { weight: 4, arbitrary: fc.constantFrom('a', 'b', ' ', '\t', '\n', '/', '-') },
  { weight: 2, arbitrary: fc.constantFrom('/idea ', '/work-log ', '\n  ', '\n\n', '#', '"', '\\') },
  {
    weight: 1,
    arbitrary: fc.string({ unit: 'binary', minLength: 1, maxLength: 1 }).filter((c) => c !== '\r'),
  },
);

/** A text as it can reach the state: any characters but the carriage return. */
export const textArb: fc.Arbitrary<string> = fc.string({ unit: textUnit, maxLength: 40 });

/** A filed key or other text kept in the sidecar: any code units, lone surrogates included. */
export const sidecarTextArb: fc.Arbitrary<string> = fc.string({
  unit: fc.oneof(
    fc.string({ unit: 'binary', minLength: 1, maxLength: 1 }),
    fc.constantFrom('\n', '\r', '\u2028', '\ud800', '\udfff', '"', '\\', '\u0000', '\u007f'),
  ),
  maxLength: 30,
});

/** A filed key as the sidecar may hold it: any text, as a stored key is taken as it is. */
const filedKeyArb: fc.Arbitrary<FiledKey> = sidecarTextArb.map((text) => text as FiledKey);

/**
 * A normalised journal state that a folder can hold exactly: valid date keys, texts that are not
 * blank, notebook names that are not device names, texts without carriage returns.
 */
export function folderStateArb(text: fc.Arbitrary<string> = textArb): fc.Arbitrary<JournalState> {
  return fc.record({
    version: fc.constant(2 as const),
    journals: fc.dictionary(
      dateKeyArb,
      text.filter((t) => !isBlank(t)),
      { maxKeys: 6, noNullPrototype: true },
    ),
    keywords: fc.uniqueArray(slugArb, { maxLength: 4 }),
    notebooks: fc.dictionary(
      slugArb.filter((slug) => !isReservedSlug(slug)),
      text,
      { maxKeys: 4, noNullPrototype: true },
    ),
    filed: fc.array(filedKeyArb, { maxLength: 5 }),
  });
}

/**
 * A journal state as a value may hold it before normalisation: day keys that are no dates,
 * blank day texts, notebook names in capitals, with blanks or naming a device.
 */
export const looseStateArb: fc.Arbitrary<JournalState> = fc.record({
  version: fc.constant(2 as const),
  journals: fc.dictionary(
    fc.oneof(dateKeyArb, fc.constantFrom('hello', '2024-02-30', '2024-05-02', 'constructor')),
    fc.oneof(textArb, fc.constantFrom('', ' \n', '\u3000')),
    { maxKeys: 6, noNullPrototype: true },
  ),
  keywords: fc.uniqueArray(slugArb, { maxLength: 3 }),
  notebooks: fc.dictionary(
    fc.oneof(slugArb, fc.constantFrom('Idea', ' /idea', 'my notes', 'CON', 'Work-Log')),
    textArb,
    { maxKeys: 4, noNullPrototype: true },
  ),
  filed: fc.array(filedKeyArb, { maxLength: 3 }),
});

/**
 * A state and an edit of it that shares every unchanged member, as the journal operations make
 * them: some days set, blanked or dropped, notebooks set, a keyword or filed key added, and lists
 * that are equal copies rather than the same list.
 */
export const editedStatePairArb: fc.Arbitrary<[JournalState, JournalState]> = looseStateArb.chain(
  (before) => {
    const dates = Object.keys(before.journals);
    const notebooks = Object.keys(before.notebooks);
    return fc
      .record({
        days: fc.dictionary(
          fc.constantFrom(...dates, '2024-05-03', 'hello'),
          fc.oneof(textArb, fc.constant(' \n')),
          { maxKeys: 2, noNullPrototype: true },
        ),
        dropped: fc.subarray(dates),
        notebookTexts: fc.dictionary(
          fc.oneof(fc.constantFrom(...notebooks, 'Idea'), slugArb),
          textArb,
          {
            maxKeys: 2,
            noNullPrototype: true,
          },
        ),
        keyword: fc.option(slugArb),
        filedKey: fc.option(filedKeyArb),
        copyLists: fc.boolean(),
      })
      .map(
        ({
          days,
          dropped,
          notebookTexts,
          keyword,
          filedKey,
          copyLists,
        }): [JournalState, JournalState] => {
          const journals: Record<string, string> = { ...before.journals, ...days };
          for (const date of dropped) delete journals[date];
          const sameDays = Object.keys(days).length === 0 && dropped.length === 0;
          const sameNotebooks = Object.keys(notebookTexts).length === 0;
          const keywords = keyword === null ? before.keywords : [...before.keywords, keyword];
          const filed = filedKey === null ? before.filed : [...before.filed, filedKey];
          const after: JournalState = {
            version: 2,
            journals: sameDays ? before.journals : journals,
            keywords: copyLists ? [...keywords] : keywords,
            notebooks: sameNotebooks ? before.notebooks : { ...before.notebooks, ...notebookTexts },
            filed: copyLists ? [...filed] : filed,
          };
          return [before, after];
        },
      );
  },
);
