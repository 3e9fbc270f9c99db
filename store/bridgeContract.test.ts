import { readFileSync } from 'node:fs';
import { describe, expect, it, test } from 'vitest';
import { commands, refusal } from '../bridge/contract';
import { contractCases } from '../bridge/contractCases';
import type { AllHostCommands } from './hostCommands';
import { createFakeHost, fakeVersion } from './testing/fakeHost';

describe('the fake host answers the contract cases as the real host does', () => {
  // One fake for the whole table: the cases build on each other, in order.
  const fake = createFakeHost();
  fake.addFolder('/contract');
  test.each(contractCases('/contract', fakeVersion).map((row) => [row.name, row] as const))(
    '%s',
    async (_name, { command, args, expected }) => {
      const outcome = await fake.invoke(command, args).then(
        (answer) => ({ answer }),
        (failure: unknown) => ({ failure }),
      );
      expect(outcome).toEqual(expected);
    },
  );
});

describe('the contract', () => {
  it("is what the page's wrappers send: every command, each call accepted", async () => {
    const fake = createFakeHost();
    fake.addFolder('/j', { 'dovrel.json': '{}' });
    fake.textFiles.set('/a.md', 'text');
    const calls: { [Wrapper in keyof AllHostCommands]: () => Promise<unknown> } = {
      loadSettings: () => fake.loadSettings(),
      saveSettings: () => fake.saveSettings('/j', { theme: 'dark' }),
      spellDictionaries: () => fake.spellDictionaries(),
      defaultDataDir: () => fake.defaultDataDir(),
      openDataDir: () => fake.openDataDir('/j'),
      readTree: () => fake.readTree('/j'),
      writeFiles: () => fake.writeFiles('/j', { 'dovrel.json': '{"v":2}' }),
      removeFiles: () => fake.removeFiles('/j', ['x.md'], { 'x.md': null }),
      readFiles: () => fake.readFiles('/j', ['dovrel.json']),
      watchFolder: () => fake.watchFolder('/j'),
      pickFolder: () => fake.pickFolder(),
      pickSaveFile: () => fake.pickSaveFile('a.md'),
      pickOpenFile: () => fake.pickOpenFile(),
      writeTextFile: () => fake.writeTextFile('/b.md', 'text'),
      readTextFile: () => fake.readTextFile('/a.md'),
      openUrl: () => fake.openUrl('https://x.test'),
      keepRecoveryCopy: () => fake.keepRecoveryCopy('# words'),
      takeRecoveredCopies: () => fake.takeRecoveredCopies(),
      confirm: () => fake.confirm('Replace it?', 'Replace'),
      keepVersions: () => fake.keepVersions('/j', { 'journals/2024-05-01.md': 'a' }, 'writing'),
      listVersions: () => fake.listVersions('/j', 'journals/2024-05-01.md'),
      readVersion: () => {
        const kept = fake.history.get('/j')?.files['journals/2024-05-01.md']?.[0];
        return fake.readVersion('/j', 'journals/2024-05-01.md', kept?.id ?? '');
      },
      historyUsage: () => fake.historyUsage(),
      setHistoryLimit: () => fake.setHistoryLimit('300'),
    };
    for (const call of Object.values(calls)) await call();
    expect(fake.calls.filter(({ command, args }) => refusal(command, args) !== undefined)).toEqual(
      [],
    );
    expect(fake.commandNames().sort()).toEqual(commands.map((command) => command.name).sort());
  });

  it('is the one docs/bridge.md describes: each command with its arguments', () => {
    const documented = readFileSync(new URL('../docs/bridge.md', import.meta.url), 'utf8');
    const rows = commands.map(({ name, arguments: rules }) => {
      const names = rules.map((rule) => rule.name + (rule.optional ? '?' : ''));
      return `| \`${name}\` | \`{ ${names.join(', ')} }\` |`.replace('{  }', '{}');
    });
    // Prettier pads the table's cells; the words are what count.
    const lines = documented.split('\n').map((line) => line.replace(/ +/g, ' '));
    for (const row of rows)
      expect(
        lines.some((line) => line.startsWith(row)),
        row,
      ).toBe(true);
    const documentedNames = [...documented.matchAll(/^\| `([a-z_]+)` +\|/gm)].map((m) => m[1]);
    expect(documentedNames).toEqual(commands.map((command) => command.name));
  });
});
