// Shows that the lint's cycle rule catches a cycle: two modules that import each other (through
// types only, the easiest kind to miss) are linted with the rule as the project sets it.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ESLint } from 'eslint';
import tseslint from 'typescript-eslint';
import { importCycles } from '../eslint.config.js';

const dir = mkdtempSync(path.join(tmpdir(), 'dovrel-cycle-'));
try {
  writeFileSync(
    path.join(dir, 'a.ts'),
    "import type { B } from './b';\nexport interface A {\n  b?: B;\n}\n",
  );
  writeFileSync(
    path.join(dir, 'b.ts'),
    "import type { A } from './a';\nexport interface B {\n  a?: A;\n}\n",
  );
  const eslint = new ESLint({
    cwd: dir,
    overrideConfigFile: true,
    overrideConfig: [
      { files: ['**/*.ts'], languageOptions: { parser: tseslint.parser } },
      importCycles,
    ],
  });
  const results = await eslint.lintFiles(['a.ts']);
  const caught = results.some((r) => r.messages.some((m) => m.ruleId === 'import-x/no-cycle'));
  console.log(
    caught
      ? 'the cycle rule caught a cycle made on purpose'
      : 'the cycle rule missed a cycle made on purpose',
  );
  process.exitCode = caught ? 0 : 1;
} finally {
  rmSync(dir, { recursive: true, force: true });
}
