/**
 * The bridge contract through the real program: the table of contract cases that the fake host
 * also answers (store/bridgeContract.test.ts), each call made by the page's injected bridge.
 */
import { createHash } from 'node:crypto';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { contractCases } from '../../bridge/contractCases';
import { startDesktop, type Desktop } from './harness';

/** The host's version of a text: the SHA-256 of its UTF-8 bytes. */
const sha256 = (text: string) => createHash('sha256').update(text, 'utf8').digest('hex');

describe('the real host answers the contract cases', () => {
  let desktop: Desktop;
  let root = '';
  beforeAll(async () => {
    // A remembered folder of its own, so that the page's own start leaves the settings alone.
    desktop = await startDesktop({ dataDir: 'remembered' });
    root = path.join(desktop.folders.work, 'contract');
    await mkdir(root);
  });
  afterAll(() => desktop?.stop());

  // The folder is known only once the program runs, so the table is filled in inside the test.
  const names = contractCases('', sha256).map((row) => row.name);
  test.each(names.map((name, index) => [name, index] as const))('%s', async (_name, index) => {
    const row = contractCases(root, sha256)[index];
    if (row === undefined) throw new Error(`no contract case ${index}`);
    const outcome = await desktop.invoke(row.command, row.args as Record<string, unknown>);
    expect(outcome.ok ? { answer: outcome.value } : { failure: outcome.error }).toEqual(
      row.expected,
    );
  });
});
