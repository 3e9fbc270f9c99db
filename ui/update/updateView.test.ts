import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { UpdateBanner } from './UpdateBanner';
import { UpdateRail } from './UpdateRail';
import { bannerView, downloadLabel, downloadPercent, railView } from './updateView';
import type { UpdateStatus } from './updateStatus';
import type { UpdateInterface } from './useUpdateInterface';

describe('downloadPercent', () => {
  it.each([
    { received: 0, total: null, percent: null },
    { received: 10, total: 0, percent: null },
    { received: 10, total: -4, percent: null },
    { received: 0, total: 100, percent: 0 },
    { received: 1, total: 200, percent: 1 }, // 0.5 rounds up
    { received: 1, total: 8, percent: 13 }, // 12.5 rounds up
    { received: 1, total: 3, percent: 33 },
    { received: 2, total: 3, percent: 67 },
    { received: 994, total: 1000, percent: 99 },
    { received: 995, total: 1000, percent: 100 },
    { received: 145, total: 1000, percent: 15 }, // 14.5, which r/t*100 computes as 14.499…
    { received: 1500, total: 1000, percent: 100 },
  ])('$received of $total bytes → $percent', ({ received, total, percent }) => {
    expect(downloadPercent(received, total)).toBe(percent);
  });

  it('labels a download with its percent only when the length is known', () => {
    expect(downloadLabel(5, null)).toBe('Downloading Update…');
    expect(downloadLabel(5, 0)).toBe('Downloading Update…');
    expect(downloadLabel(1, 8)).toBe('Downloading Update… 13%');
    expect(downloadLabel(9000, 1000)).toBe('Downloading Update… 100%');
  });
});

describe('where each status shows', () => {
  // Whether the banner appears, and whether the rail offers a button, for every kind of status.
  const rows: readonly { status: UpdateStatus; banner: boolean; railAction: boolean }[] = [
    { status: { kind: 'idle' }, banner: false, railAction: true },
    { status: { kind: 'checking' }, banner: false, railAction: false },
    { status: { kind: 'current' }, banner: false, railAction: true },
    {
      status: { kind: 'downloading', version: '0.2.0', received: 50, total: 200 },
      banner: true,
      railAction: false,
    },
    { status: { kind: 'ready', version: '0.2.0' }, banner: true, railAction: true },
    { status: { kind: 'restarting', version: '0.2.0' }, banner: true, railAction: false },
    {
      status: { kind: 'error', message: 'Could not check for updates.', retry: 'check' },
      banner: false,
      railAction: true,
    },
    {
      status: { kind: 'error', message: 'Could not install the update.', retry: 'install' },
      banner: true,
      railAction: true,
    },
  ];

  it.each(rows)('$status.kind: banner $banner', ({ status, banner, railAction }) => {
    const rail = railView(status);
    expect(rail.action !== null).toBe(railAction);
    // The banner, where it appears, says what the rail says.
    expect(bannerView(status)).toEqual(banner ? rail : null);
  });
});

/**
 * What a person meets in drawn markup, in order: each element with a role of its own ("status",
 * or "button" for a button) with its name (its label, else its text), and each paragraph's text.
 * The classes and the exact tags are the theme's business, not the test's.
 */
function seen(markup: string): string[] {
  const found: string[] = [];
  const element = /<(div|p|button)([^>]*)>([^<]*)/g;
  for (let match = element.exec(markup); match !== null; match = element.exec(markup)) {
    const [, tag, attributes, text] = match as unknown as [string, string, string, string];
    const role = /role="([^"]+)"/.exec(attributes)?.[1] ?? (tag === 'button' ? 'button' : null);
    const label = /aria-label="([^"]+)"/.exec(attributes)?.[1];
    if (role !== null) found.push(`${role}: ${label ?? text}`);
    else if (tag === 'p') found.push(text);
  }
  return found;
}

describe('UpdateBanner and UpdateRail', () => {
  const draw = (status: UpdateStatus, visible = true) => {
    const update: UpdateInterface = {
      visible,
      status,
      checkNow: () => undefined,
      installNow: () => undefined,
    };
    return {
      banner: seen(renderToStaticMarkup(createElement(UpdateBanner, { update }))),
      rail: seen(renderToStaticMarkup(createElement(UpdateRail, { update }))),
    };
  };

  it('draws nothing without the host', () => {
    expect(draw({ kind: 'ready', version: '0.2.0' }, false)).toEqual({ banner: [], rail: [] });
  });

  const drawings: readonly { status: UpdateStatus; banner: string[]; rail: string[] }[] = [
    { status: { kind: 'idle' }, banner: [], rail: ['button: Check for Updates'] },
    {
      status: { kind: 'current' },
      banner: [],
      rail: ['No updates available.', 'button: Check for Updates'],
    },
    {
      status: { kind: 'downloading', version: '0.2.0', received: 1, total: null },
      banner: ['status: ', 'Version 0.2.0', 'Downloading Update…', 'button: Close'],
      rail: ['Version 0.2.0', 'Downloading Update…'],
    },
    {
      status: { kind: 'ready', version: '0.2.0' },
      banner: ['status: ', 'Version 0.2.0 is ready.', 'button: Restart to Update', 'button: Close'],
      rail: ['Version 0.2.0 is ready.', 'button: Restart to Update'],
    },
  ];
  it.each(drawings)('draws $status.kind', ({ status, banner, rail }) => {
    expect(draw(status)).toEqual({ banner, rail });
  });
});
