import { describe, expect, it } from 'vitest';
import {
  UpdateController,
  type AvailableUpdate,
  type DownloadEvent,
  type UpdateBackend,
} from './updateController';
import {
  CHECK_FAILED,
  DOWNLOAD_FAILED,
  INSTALL_FAILED,
  JOURNAL_NOT_SAVED,
  type UpdateStatus,
} from './updateStatus';

/** A promise the test settles by hand. */
interface Gate<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

function gate<T>(): Gate<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** A failure as the host reports it: a plain text, never an Error. */
function hostFailure<T>(text: string): Promise<T> {
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
  return Promise.reject(text);
}

/** Lets every pending promise callback run. */
const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

/** An update whose download and installation the test drives. */
class FakeUpdate implements AvailableUpdate {
  readonly downloads: Gate<void>[] = [];
  emit: (event: DownloadEvent) => void = () => undefined;
  installs = 0;
  installResult: () => Promise<void> = () => Promise.resolve();

  constructor(readonly version: string) {}

  download(onEvent: (event: DownloadEvent) => void): Promise<void> {
    this.emit = onEvent;
    const download = gate<void>();
    this.downloads.push(download);
    return download.promise;
  }

  install(): Promise<void> {
    this.installs += 1;
    return this.installResult();
  }
}

/** The host as the controller sees it, with every answer in the test's hand. */
class FakeBackend implements UpdateBackend {
  enabled = true;
  readonly checks: Gate<AvailableUpdate | null>[] = [];
  saved: () => Promise<boolean> = () => Promise.resolve(true);
  prepares = 0;
  relaunches = 0;
  relaunchResult: () => Promise<void> = () => Promise.resolve();

  check(): Promise<AvailableUpdate | null> {
    const check = gate<AvailableUpdate | null>();
    this.checks.push(check);
    return check.promise;
  }

  prepareToQuit(): Promise<boolean> {
    this.prepares += 1;
    return this.saved();
  }

  relaunch(): Promise<void> {
    this.relaunches += 1;
    return this.relaunchResult();
  }

  /** Answers the latest check. */
  async answer(update: AvailableUpdate | null | Error): Promise<void> {
    const check = this.checks.at(-1);
    if (check === undefined) throw new Error('no check was made');
    if (update instanceof Error) check.reject('host failure');
    else check.resolve(update);
    await settle();
  }
}

function setUp() {
  const backend = new FakeBackend();
  const controller = new UpdateController(backend);
  const update = new FakeUpdate('0.2.0');
  const seen: UpdateStatus[] = [];
  controller.subscribe((status) => seen.push(status));
  return { backend, controller, update, seen };
}

type Harness = ReturnType<typeof setUp>;

/** Runs a check that finds the update and lets its download complete. */
async function reachReady({ backend, controller, update }: Harness): Promise<void> {
  void controller.check(true);
  await backend.answer(update);
  update.downloads.at(-1)?.resolve();
  await settle();
}

describe('UpdateController transitions', () => {
  const cases: readonly {
    readonly name: string;
    readonly run: (h: Harness) => Promise<void>;
    readonly expected: UpdateStatus;
  }[] = [
    {
      name: 'idle → checking when a check starts',
      run: ({ controller }) => {
        void controller.check(true);
        return Promise.resolve();
      },
      expected: { kind: 'checking' },
    },
    {
      name: 'checking → error (retry check) when a manual check fails',
      run: async (h) => {
        void h.controller.check(true);
        await h.backend.answer(new Error());
      },
      expected: { kind: 'error', message: CHECK_FAILED, retry: 'check' },
    },
    {
      name: 'checking → error (retry check) when an automatic check fails',
      run: async (h) => {
        void h.controller.check(false);
        await h.backend.answer(new Error());
      },
      expected: { kind: 'error', message: CHECK_FAILED, retry: 'check' },
    },
    {
      name: 'checking → idle when an automatic check finds nothing',
      run: async (h) => {
        void h.controller.check(false);
        await h.backend.answer(null);
      },
      expected: { kind: 'idle' },
    },
    {
      name: 'checking → current when a manual check finds nothing',
      run: async (h) => {
        void h.controller.check(true);
        await h.backend.answer(null);
      },
      expected: { kind: 'current' },
    },
    {
      name: 'checking → downloading with no counts yet when an update is found',
      run: async (h) => {
        void h.controller.check(false);
        await h.backend.answer(h.update);
      },
      expected: { kind: 'downloading', version: '0.2.0', received: 0, total: null },
    },
    {
      name: 'downloading → downloading with the new counts on each event',
      run: async (h) => {
        void h.controller.check(false);
        await h.backend.answer(h.update);
        h.update.emit({ event: 'Started', data: { contentLength: 1000 } });
        h.update.emit({ event: 'Progress', data: { chunkLength: 300 } });
        h.update.emit({ event: 'Progress', data: { chunkLength: 200 } });
      },
      expected: { kind: 'downloading', version: '0.2.0', received: 500, total: 1000 },
    },
    {
      name: 'downloading → ready when the download completes',
      run: reachReady,
      expected: { kind: 'ready', version: '0.2.0' },
    },
    {
      name: 'downloading → error (retry check) when the download fails',
      run: async (h) => {
        void h.controller.check(false);
        await h.backend.answer(h.update);
        h.update.downloads[0]?.reject('network down');
        await settle();
      },
      expected: { kind: 'error', message: DOWNLOAD_FAILED, retry: 'check' },
    },
    {
      name: 'ready → restarting while the journal is written',
      run: async (h) => {
        await reachReady(h);
        h.backend.saved = () => gate<boolean>().promise;
        void h.controller.install();
      },
      expected: { kind: 'restarting', version: '0.2.0' },
    },
    {
      name: 'restarting → error (retry install) when the journal is not saved',
      run: async (h) => {
        await reachReady(h);
        h.backend.saved = () => Promise.resolve(false);
        await h.controller.install();
      },
      expected: { kind: 'error', message: JOURNAL_NOT_SAVED, retry: 'install' },
    },
    {
      name: 'restarting → error (retry install) when saving throws',
      run: async (h) => {
        await reachReady(h);
        h.backend.saved = () => Promise.reject(new Error('disk full'));
        await h.controller.install();
      },
      expected: { kind: 'error', message: INSTALL_FAILED, retry: 'install' },
    },
    {
      name: 'restarting → error (retry install) when the installation fails',
      run: async (h) => {
        await reachReady(h);
        h.update.installResult = () => hostFailure('not writable');
        await h.controller.install();
      },
      expected: { kind: 'error', message: INSTALL_FAILED, retry: 'install' },
    },
    {
      name: 'restarting stays when the relaunch fails after installing',
      run: async (h) => {
        await reachReady(h);
        h.backend.relaunchResult = () => hostFailure('cannot start');
        await h.controller.install();
      },
      expected: { kind: 'restarting', version: '0.2.0' },
    },
    {
      name: 'current → checking on a new check',
      run: async (h) => {
        void h.controller.check(true);
        await h.backend.answer(null);
        void h.controller.check(true);
      },
      expected: { kind: 'checking' },
    },
    {
      name: 'error → checking when "Try again" checks',
      run: async (h) => {
        void h.controller.check(true);
        await h.backend.answer(new Error());
        void h.controller.check(true);
      },
      expected: { kind: 'checking' },
    },
  ];

  it.each(cases)('$name', async ({ run, expected }) => {
    const h = setUp();
    await run(h);
    await settle();
    expect(h.controller.getStatus()).toEqual(expected);
    expect(h.seen.at(-1)).toEqual(expected);
  });
});

describe('UpdateController rules', () => {
  it('installs after the journal is written, then relaunches', async () => {
    const h = setUp();
    await reachReady(h);
    const order: string[] = [];
    h.backend.saved = () => (order.push('save'), Promise.resolve(true));
    h.update.installResult = () => (order.push('install'), Promise.resolve());
    h.backend.relaunchResult = () => (order.push('relaunch'), Promise.resolve());
    await h.controller.install();
    expect(order).toEqual(['save', 'install', 'relaunch']);
  });

  it('never installs when the journal could not be written, and "Try again" runs the installation again', async () => {
    const h = setUp();
    await reachReady(h);
    h.backend.saved = () => Promise.resolve(false);
    await h.controller.install();
    expect(h.update.installs).toBe(0);
    expect(h.backend.relaunches).toBe(0);

    h.backend.saved = () => Promise.resolve(true);
    await h.controller.install();
    expect(h.backend.prepares).toBe(2);
    expect(h.update.installs).toBe(1);
    expect(h.backend.checks).toHaveLength(1);
  });

  it('keeps the update after a failed installation, so "Try again" installs it without checking', async () => {
    const h = setUp();
    await reachReady(h);
    h.update.installResult = () => hostFailure('busy');
    await h.controller.install();
    h.update.installResult = () => Promise.resolve();
    await h.controller.install();
    expect(h.update.installs).toBe(2);
    expect(h.update.downloads).toHaveLength(1);
    expect(h.backend.checks).toHaveLength(1);
    expect(h.backend.relaunches).toBe(1);
  });

  it('starts one check and one installation for a double click', async () => {
    const h = setUp();
    void h.controller.check(true);
    void h.controller.check(true);
    expect(h.backend.checks).toHaveLength(1);
    await h.backend.answer(h.update);
    void h.controller.check(true);
    expect(h.backend.checks).toHaveLength(1);
    h.update.downloads[0]?.resolve();
    await settle();

    const saving = gate<boolean>();
    h.backend.saved = () => saving.promise;
    void h.controller.install();
    void h.controller.install();
    saving.resolve(true);
    await settle();
    expect(h.backend.prepares).toBe(1);
    expect(h.update.installs).toBe(1);
  });

  it('does nothing without the host', async () => {
    const h = setUp();
    h.backend.enabled = false;
    await h.controller.check(true);
    expect(h.backend.checks).toHaveLength(0);
    expect(h.seen).toEqual([]);
  });

  it('lets no check run while an update is ready, and no automatic one after a failed installation', async () => {
    const h = setUp();
    await reachReady(h);
    await h.controller.check(false);
    await h.controller.check(true);
    expect(h.backend.checks).toHaveLength(1);
    expect(h.controller.getStatus()).toEqual({ kind: 'ready', version: '0.2.0' });

    h.update.installResult = () => hostFailure('busy');
    await h.controller.install();
    await h.controller.check(false);
    expect(h.backend.checks).toHaveLength(1);
    expect(h.controller.getStatus().kind).toBe('error');
  });

  it('checks again automatically once a failed download has dropped the update', async () => {
    const h = setUp();
    void h.controller.check(false);
    await h.backend.answer(h.update);
    h.update.downloads[0]?.reject('gone');
    await settle();
    void h.controller.check(false);
    expect(h.backend.checks).toHaveLength(2);
  });

  it('reads download events: no length, lengths it cannot use, and events after the end', async () => {
    const h = setUp();
    void h.controller.check(false);
    await h.backend.answer(h.update);
    h.update.emit({ event: 'Started', data: {} });
    expect(h.controller.getStatus()).toMatchObject({ received: 0, total: null });
    h.update.emit({ event: 'Progress', data: { chunkLength: 64 } });
    h.update.emit({ event: 'Progress', data: null });
    h.update.emit({ event: 'Progress', data: { chunkLength: -5 } });
    h.update.emit({ event: 'Finished' });
    expect(h.controller.getStatus()).toMatchObject({ received: 64, total: null });
    h.update.downloads[0]?.resolve();
    await settle();
    h.update.emit({ event: 'Progress', data: { chunkLength: 10 } });
    expect(h.controller.getStatus()).toEqual({ kind: 'ready', version: '0.2.0' });
  });

  it('publishes a status after every download event, of any kind', async () => {
    const h = setUp();
    void h.controller.check(false);
    await h.backend.answer(h.update);
    const before = h.seen.length;
    h.update.emit({ event: 'Started', data: { contentLength: 10 } });
    h.update.emit({ event: 'Progress', data: { chunkLength: 10 } });
    h.update.emit({ event: 'Finished' });
    expect(h.seen.length - before).toBe(3);
  });
});
