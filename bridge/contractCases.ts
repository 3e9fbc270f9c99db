/**
 * The contract cases (contractCases.json) made ready to run against one host: the scratch folder
 * put in for "$ROOT" and each {"versionOf": text} replaced by that host's version of the text.
 */
import table from './contractCases.json';

/** One call and what the host must answer to it. */
export interface ContractCase {
  /** What the case shows, for the test's name. */
  readonly name: string;
  readonly command: string;
  readonly args: unknown;
  /** The answer, or the failure text the call rejects with. */
  readonly expected: { readonly answer: unknown } | { readonly failure: string };
}

/** A value of the table with the placeholders of one host filled in. */
function filled(value: unknown, root: string, versionOf: (text: string) => string): unknown {
  if (typeof value === 'string') return value.replaceAll('$ROOT', root);
  if (Array.isArray(value)) return value.map((item) => filled(item, root, versionOf));
  if (typeof value !== 'object' || value === null) return value;
  const members = Object.entries(value);
  const [only] = members;
  if (members.length === 1 && only?.[0] === 'versionOf' && typeof only[1] === 'string') {
    return versionOf(only[1]);
  }
  return Object.fromEntries(
    members.map(([name, member]) => [name, filled(member, root, versionOf)]),
  );
}

/**
 * The cases in the order they must run, for a host whose scratch folder is `root` (it exists and
 * is empty) and which gives a text the version `versionOf(text)`.
 */
export function contractCases(
  root: string,
  versionOf: (text: string) => string,
): readonly ContractCase[] {
  return table.cases.map((row) => {
    const expected =
      'failure' in row && typeof row.failure === 'string'
        ? { failure: filled(row.failure, root, versionOf) as string }
        : { answer: filled('answer' in row ? row.answer : undefined, root, versionOf) };
    return {
      name: row.case,
      command: row.command,
      args: filled(row.args, root, versionOf),
      expected,
    };
  });
}
