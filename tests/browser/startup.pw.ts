import { expect, test, type Page } from '@playwright/test';

/** How the stand-in host behaves: what it holds and which commands fail or hang. */
interface FakeHost {
  readonly settings?: { dataDir: string | null };
  readonly settingsFail?: boolean;
  readonly files?: Record<string, string>;
  readonly readDelayMs?: number;
  readonly writeHangs?: boolean;
  /** Every write fails as a read-only folder's would. */
  readonly writeFails?: boolean;
  /** Other folders by path, each with its files; the folder picker answers `picked`. */
  readonly folders?: Record<string, Record<string, string>>;
  readonly picked?: string;
  /** The update service: its check fails, or it finds 0.2.0 whose download fails. */
  readonly update?: 'check fails' | 'download fails';
}

interface Call {
  readonly command: string;
  readonly args: Record<string, unknown>;
  readonly at: number;
}

const FOLDER = 'C:\\Users\\ann\\Documents\\Dovrel\\';
const SIDECAR = JSON.stringify({ version: 2, keywords: ['idea'], filed: [] });

/**
 * Opens the page with a stand-in for the desktop host's bridge, so the page runs its desktop
 * path: start-up load, folder display, close handling. Every command is recorded.
 */
async function openWithHost(page: Page, host: FakeHost) {
  const start = new Date(2025, 2, 14, 10, 0, 0);
  await page.clock.install({ time: new Date(start.getTime() - 60_000) });
  // Time stands still until a test moves it on.
  await page.clock.pauseAt(start);
  await page.addInitScript((config: FakeHost) => {
    // The host rejects with a plain text, never an Error.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    const hostFailure = (text: string) => Promise.reject(text);
    const calls: Call[] = [];
    let closeListener: (() => void) | null = null;
    const files = { ...(config.files ?? {}) };
    const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
      load_settings: () =>
        config.settingsFail
          ? hostFailure('settings unreadable')
          : (config.settings ?? { dataDir: null }),
      save_settings: () => null,
      default_data_dir: () => 'C:\\Users\\ann\\Documents\\Dovrel',
      read_tree: (args) => {
        const tree = { files: config.folders?.[args.root as string] ?? files, missing: false };
        return config.readDelayMs === undefined
          ? tree
          : new Promise((resolve) => setTimeout(() => resolve(tree), config.readDelayMs));
      },
      pick_folder: () => config.picked ?? null,
      write_files: (args) => {
        if (config.writeHangs) return new Promise(() => undefined);
        if (config.writeFails) return hostFailure('Read-only file system (os error 30)');
        if (config.folders?.[args.root as string] !== undefined) return null;
        Object.assign(files, args.files);
        return null;
      },
      remove_files: () => null,
      open_data_dir: () => null,
      confirm: () => true,
    };
    Object.defineProperty(window, '__dovrel', {
      value: {
        invoke: (command: string, args: Record<string, unknown>) => {
          calls.push({ command, args, at: Date.now() });
          const answer = answers[command];
          return answer === undefined
            ? hostFailure(`unknown command ${command}`)
            : Promise.resolve(answer(args));
        },
        onCloseRequested: (listener: () => void) => {
          closeListener = listener;
        },
        destroyWindow: () => {
          calls.push({ command: 'destroyWindow', args: {}, at: Date.now() });
          return Promise.resolve();
        },
        ...(config.update === undefined
          ? {}
          : {
              checkUpdate: () =>
                config.update === 'check fails'
                  ? hostFailure('offline')
                  : Promise.resolve({ version: '0.2.0' }),
              downloadUpdate: () => hostFailure('connection reset'),
              installUpdate: () => hostFailure('not downloaded'),
              restart: () => Promise.resolve(),
            }),
      },
    });
    Object.defineProperty(window, '__fakeHost', {
      value: { calls, files, requestClose: () => closeListener?.() },
    });
  }, host);
  await page.goto('/');
}

async function hostCalls(page: Page): Promise<Call[]> {
  return page.evaluate(
    () => (window as unknown as { __fakeHost: { calls: Call[] } }).__fakeHost.calls,
  );
}

async function requestClose(page: Page) {
  await page.evaluate(() =>
    (window as unknown as { __fakeHost: { requestClose: () => void } }).__fakeHost.requestClose(),
  );
}

test.describe('inside the desktop host', () => {
  test('the first drawing already shows the loaded folder', async ({ page }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: { 'journals/2025-03-14.md': 'loaded from disk', 'dovrel.json': SIDECAR },
      readDelayMs: 800,
    });
    await page.clock.runFor(400);
    await expect(page.locator('#root')).toBeEmpty();
    await page.clock.runFor(500);
    await expect(page.locator('.editor textarea')).toHaveValue('loaded from disk');
    // The folder is watched before it is read, so no outside change falls between the two.
    expect((await hostCalls(page)).map((call) => call.command)).toEqual([
      'load_settings',
      'watch_folder',
      'read_tree',
      'take_recovered_copies',
    ]);

    const files = page.locator('.rail-files');
    await expect(files.locator('.rail-static')).toHaveText('Dovrel');
    await expect(files.locator('.rail-path')).toHaveText(FOLDER);
    await expect(files.locator('.rail-empty')).toHaveText(
      'Days in journals/, notebooks in notebooks/. This is not the installer folder.',
    );
    await files.getByRole('button', { name: 'Open folder' }).click();
    await expect
      .poll(async () => (await hostCalls(page)).find((call) => call.command === 'open_data_dir'))
      .toMatchObject({ args: { path: FOLDER } });
    await expect(files.getByRole('button', { name: 'Change folder' })).toBeVisible();
  });

  test('a damaged sidecar shows its message in the error box, which can be put away', async ({
    page,
  }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: { 'journals/2025-03-10.md': 'an old day', 'dovrel.json': '{ not json' },
    });
    const alert = page.getByRole('alert');
    await expect(alert).toContainText('dovrel.json is damaged.');
    await expect(alert).toHaveClass('rail-error');
    // Nothing failed to save: the message only tells, so it offers no Retry save.
    await expect(alert.getByRole('button', { name: 'Retry save' })).toHaveCount(0);
    await alert.getByRole('button', { name: 'Dismiss' }).click();
    await expect(page.locator('aside .rail-error')).toHaveCount(0);
  });

  test('a failing settings request still draws the shell and says nothing is saved', async ({
    page,
  }) => {
    await openWithHost(page, { settingsFail: true });
    await expect(page.locator('.mast h1')).toHaveText(/^Friday, March 14/);
    await expect(page.getByRole('alert')).toContainText('Could not find the journal folder.');
  });

  test('a close request files the open clip and writes it before the window goes', async ({
    page,
  }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: { 'journals/2025-03-14.md': '/idea a lamp for the desk', 'dovrel.json': SIDECAR },
    });
    await expect(page.locator('.editor textarea')).toHaveValue('/idea a lamp for the desk');
    await requestClose(page);
    await expect
      .poll(async () => (await hostCalls(page)).map((call) => call.command))
      .toContain('destroyWindow');
    const calls = await hostCalls(page);
    const commands = calls.map((call) => call.command);
    const written = calls
      .filter((call) => call.command === 'write_files')
      .map((call) => call.args.files as Record<string, string>);
    expect(written[0]).toEqual({ 'notebooks/idea.md': '2025-03-14 — a lamp for the desk\n\n' });
    expect(JSON.parse(written[1]?.['dovrel.json'] ?? '{}')).toMatchObject({
      keywords: ['idea'],
      filed: ['2025-03-14\nidea\na lamp for the desk'],
    });
    expect(commands.lastIndexOf('write_files')).toBeLessThan(commands.indexOf('destroyWindow'));
  });

  test('a close request whose writing hangs still closes after 1.5 seconds', async ({ page }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: { 'journals/2025-03-14.md': '/idea unsaved', 'dovrel.json': SIDECAR },
      writeHangs: true,
    });
    await expect(page.locator('.editor textarea')).toHaveValue('/idea unsaved');
    await requestClose(page);
    await page.clock.runFor(1499);
    expect((await hostCalls(page)).map((call) => call.command)).not.toContain('destroyWindow');
    await page.clock.runFor(1);
    await expect
      .poll(async () => (await hostCalls(page)).map((call) => call.command))
      .toContain('destroyWindow');
  });

  test('a hidden page writes what is pending; a page going away files open clips too', async ({
    page,
  }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: { 'journals/2025-03-14.md': '/idea a lamp', 'dovrel.json': SIDECAR },
    });
    const face = page.locator('.editor textarea');
    await expect(face).toHaveValue('/idea a lamp');
    await face.press('End');
    await page.keyboard.type(' shade');
    const writes = async () =>
      (await hostCalls(page))
        .filter((call) => call.command === 'write_files')
        .map((call) => Object.keys(call.args.files as Record<string, string>));

    // The write delay never passes here: only the flushes write.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await expect.poll(writes).toEqual([['journals/2025-03-14.md']]);

    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
    await expect
      .poll(writes)
      .toEqual([['journals/2025-03-14.md'], ['notebooks/idea.md'], ['dovrel.json']]);
  });

  test('the first write into a folder without a sidecar brings one, after the day', async ({
    page,
  }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: { 'journals/2025-03-10.md': 'an old day\n' },
    });
    await expect(page.getByRole('alert')).toContainText('dovrel.json is missing.');
    await page.locator('.editor textarea').fill('one sentence, no keyword');
    await page.clock.runFor(400);
    await expect
      .poll(async () =>
        (await hostCalls(page))
          .filter((call) => call.command === 'write_files')
          .map((call) => Object.keys(call.args.files as object)),
      )
      .toEqual([['journals/2025-03-14.md'], ['dovrel.json']]);
  });

  test('a failing save shows in the page column while the sidebar is closed', async ({ page }) => {
    await openWithHost(page, { settings: { dataDir: FOLDER }, files: {}, writeFails: true });
    const face = page.locator('.editor textarea');
    await face.click();
    await face.pressSequentially('words that cannot be saved');
    await page.clock.runFor(400);
    const toggle = page.locator('.mast [aria-controls="sidebar"]');
    await expect(toggle).toHaveAccessibleName('Show sidebar (saving failed)');
    const alert = page.locator('main').getByRole('alert');
    const said =
      'Could not save: the journal folder is read-only. Your words are kept in Dovrel until a save works.';
    await expect(alert).toHaveText(`${said}Retry save`);
    await expect(face).toHaveValue('words that cannot be saved');
    await toggle.click();
    await expect(page.locator('aside .rail-error p')).toHaveText(said);
    await expect(page.locator('aside .rail-error button')).toHaveText(['Retry save']);
  });

  test.describe('Change folder says what it did', () => {
    const OTHER = 'D:\\Journal\\Old';
    const EMPTY = 'D:\\Journal\\New';
    for (const { name, picked, notice } of [
      { name: 'loaded from', picked: OTHER, notice: 'Loaded the journal from “Old”.' },
      { name: 'copied to', picked: EMPTY, notice: 'Copied this journal to “New”.' },
    ]) {
      test(name, async ({ page }) => {
        await openWithHost(page, {
          settings: { dataDir: FOLDER },
          files: { 'journals/2025-03-10.md': 'an old day\n', 'dovrel.json': SIDECAR },
          folders: {
            [OTHER]: { 'journals/2024-01-01.md': 'older\n', 'dovrel.json': SIDECAR },
            [EMPTY]: {},
          },
          picked,
        });
        await page.getByRole('button', { name: 'Change folder' }).click();
        const status = page.locator('.status-line');
        await expect(status).toHaveText(notice);
        await expect(page.locator('.rail-path')).toHaveText(picked);
        await page.clock.runFor(6500);
        await expect(status).toHaveText('');
      });
    }
  });

  test('a failed automatic update check shows in the rail only', async ({ page }) => {
    await openWithHost(page, { settings: { dataDir: FOLDER }, files: {}, update: 'check fails' });
    const rail = page.locator('.rail-update');
    await expect(rail.locator('.rail-quiet')).toHaveText('Could not check for updates.×');
    await expect(rail.getByRole('button', { name: 'Check for Updates' })).toBeVisible();
    await expect(page.locator('.update-banner')).toHaveCount(0);
    // Put away, it stays away; the rail offers its usual check.
    await rail.getByRole('button', { name: 'Put away' }).click();
    await expect(rail.locator('.rail-quiet')).toHaveCount(0);
    await expect(rail.getByRole('button', { name: 'Check for Updates' })).toBeVisible();
  });

  test('the update banner can be closed', async ({ page }) => {
    await openWithHost(page, {
      settings: { dataDir: FOLDER },
      files: {},
      update: 'download fails',
    });
    const banner = page.locator('.update-banner');
    await expect(banner).toContainText('Could not download the update.');
    await banner.getByRole('button', { name: 'Close' }).click();
    await expect(banner).toHaveCount(0);
    // The rail keeps the failure and its retry.
    await expect(page.locator('.rail-update')).toContainText('Could not download the update.');
  });
});
