import { describe, expect, test } from 'vitest';
import { makeFiledKey } from '../../model/clips';
import { LOCKED_CLIP_TIP } from './editFilter';
import { DAY, edit, harness } from './testing/sessionHarness';

describe('the edit session over a store', () => {
  test('a filed clip removed key by key leaves its entry as removing it at once does', () => {
    const text = 'first\n/idea buy a lamp\nlater';
    const key = makeFiledKey(DAY, 'idea', 'buy a lamp');
    const entry = '2025-03-14 — buy a lamp\n\n';
    const results = ['at once', 'key by key', 'a cut after a few keys'].map((way) => {
      const h = harness(text, [key], 6);
      h.store.saveNotebook('idea', entry);
      const end = text.indexOf('\nlater');
      h.select(end);
      if (way === 'at once') {
        h.select(6, end);
        h.press('Delete');
      } else if (way === 'key by key') {
        for (let i = 0; i < '/idea buy a lamp'.length; i++) h.press('Backspace');
      } else {
        for (let i = 0; i < 4; i++) h.press('Backspace');
        h.engine(edit(6, end - 4, '', 'deleteByCut'));
      }
      expect(h.text(), way).toBe('first\n\nlater');
      const after = { notebook: h.notebook('idea'), filed: h.store.getState().filed };
      // Undo until the clip is back: one whole entry.
      for (let i = 0; i < 40 && !h.text().includes('lamp'); i++) h.press('z', { ctrlKey: true });
      expect(h.text(), way).toBe(text);
      expect(h.notebook('idea'), way).toBe(entry);
      expect(h.store.getState().filed, way).toEqual([key]);
      return after;
    });
    expect(results[1]).toEqual(results[0]);
    expect(results[2]).toEqual(results[0]);
    expect(results[0]).toEqual({ notebook: entry, filed: [key] });
  });

  test('undo takes back a filing unless the notebook was changed since', () => {
    for (const changedSince of [false, true]) {
      const h = harness('/idea buy a lamp', [], null);
      h.select(16);
      h.press('Enter', { shiftKey: true });
      expect(h.notebook('idea')).toBe('2025-03-14 — buy a lamp\n\n');
      if (changedSince) h.store.saveNotebook('idea', 'my own words\n');
      h.press('z', { ctrlKey: true });
      if (changedSince) {
        // Filed as usual: the person's words stay, and the clip stays filed and locked.
        expect(h.text()).toBe('/idea buy a lamp');
        expect(h.store.getState().filed).toHaveLength(1);
        expect(h.notebook('idea')).toBe('my own words\n');
        h.select(16);
        h.press('s');
        expect(h.text()).toBe('/idea buy a lamp');
        expect(h.refusals.at(-1)?.message).toBe(LOCKED_CLIP_TIP);
      } else {
        expect(h.text()).toBe('/idea buy a lamp');
        expect(h.store.getState().filed).toEqual([]);
        expect(h.notebook('idea')).toBe('');
        // The clip is open again: its words take keys.
        h.select(16);
        h.press('s');
        expect(h.text()).toBe('/idea buy a lamps');
        h.press('z', { ctrlKey: true });
        expect(h.text()).toBe('/idea buy a lamp');
        h.press('z', { ctrlKey: true });
        h.press('y', { ctrlKey: true });
        expect(h.text()).toBe('/idea buy a lamps');
        expect(h.notebook('idea')).toBe('');
      }
    }
  });
});
