/**
 * Generators of journal states for the property tests of the folder and Markdown formats. Only
 * tests import this module.
 */
import fc from 'fast-check';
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
    filed: fc.array(sidecarTextArb, { maxLength: 5 }),
  });
}
