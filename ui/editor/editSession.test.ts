import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips, isInClip, makeFiledKey, type Clip, type FiledKey } from '../../model/clips';
import { clipsOf } from '../../model/clipCache';
import { isBlank, normalizeState } from '../../model/state';
import { memberText } from '../../model/textMap';
import { createJournalStore } from '../../store/store';
import {
  filterEdit,
  LOCKED_CLIP_TIP,
  PROTECTED_CLIPS_MESSAGE,
  type EditFilter,
  type Refusal,
} from './editFilter';
import { createEditSession } from './editSession';
import { filedStartsOf } from './filedStarts';
import { keyOutcome } from './keyTable';
import { NO_ACTIVE_ITEM } from '../file-menu/menuKeys';
import { editBetween, editedText, type ProposedEdit } from './proposedEdit';
import { lockedClipsOf } from './protection';
import type { TextSelection } from './history';

const DAY = '2025-03-14';
const KEYWORDS = ['idea', 'work'];

/** An edit of the kind a key or the engine proposes, from a selection. */
function edit(
  from: number,
  to: number,
  insert: string,
  inputType = 'insertText',
  before?: TextSelection,
): ProposedEdit {
  const caret = from + insert.length;
  return {
    from,
    to,
    insert,
    before: before ?? { start: from, end: to },
    selection: { start: caret, end: caret },
    inputType,
    kind: 'step',
  };
}

describe('filterEdit', () => {
  //            0         1         2         3         4
  //            0123456789012345678901234567890123456789012
  const TEXT = 'before\n/idea buy a lamp\nafter';
  const locked = findClips(TEXT, KEYWORDS);
  const SLASH = 7;
  const END = 23;
  test.each<[string, ProposedEdit, string | null]>([
    ['typing before the day', edit(0, 0, 'x'), null],
    ['typing inside the clip', edit(15, 15, 'x'), LOCKED_CLIP_TIP],
    ['typing right before its slash', edit(SLASH, SLASH, 'x'), LOCKED_CLIP_TIP],
    ['typing right after its end', edit(END, END, 'x'), LOCKED_CLIP_TIP],
    [
      'Backspace right before its slash, which would join it to the line before',
      edit(SLASH - 1, SLASH, '', 'deleteContentBackward', { start: SLASH, end: SLASH }),
      LOCKED_CLIP_TIP,
    ],
    [
      'Backspace right after its slash',
      edit(SLASH, SLASH + 1, '', 'deleteContentBackward', { start: SLASH + 1, end: SLASH + 1 }),
      LOCKED_CLIP_TIP,
    ],
    [
      'Delete right after its end',
      edit(END, END + 1, '', 'deleteContentForward', { start: END, end: END }),
      LOCKED_CLIP_TIP,
    ],
    ['line feeds right after its end (Shift+Enter)', edit(END, END, '\n\n'), null],
    [
      'a line feed over a selection across it',
      edit(2, TEXT.length - 2, '\n', 'insertLineBreak'),
      PROTECTED_CLIPS_MESSAGE,
    ],
    [
      'a word deleted back into it from the next line',
      edit(20, 25, '', 'deleteWordBackward', { start: 25, end: 25 }),
      PROTECTED_CLIPS_MESSAGE,
    ],
    [
      'the whole day deleted',
      edit(0, TEXT.length, '', 'deleteContentForward'),
      PROTECTED_CLIPS_MESSAGE,
    ],
    ['text moved around it', edit(0, 6, 'BEFORE'), null],
    ['a blank typed at the start of the next line', edit(END + 1, END + 1, ' '), LOCKED_CLIP_TIP],
  ])('%s', (_, asked, message) => {
    expect(filterEdit(TEXT, asked, locked, KEYWORDS)?.message ?? null).toBe(message);
  });

  test('the answer never depends on which end of the selection is which', () => {
    fc.assert(
      fc.property(
        fc.nat(TEXT.length),
        fc.nat(TEXT.length),
        fc.constantFrom('', 'x', '\n', ' '),
        (a, b, insert) => {
          const from = Math.min(a, b);
          const to = Math.max(a, b);
          const forward = filterEdit(
            TEXT,
            edit(from, to, insert, 'insertText', { start: a, end: b }),
            locked,
            KEYWORDS,
          );
          const backward = filterEdit(
            TEXT,
            edit(from, to, insert, 'insertText', { start: b, end: a }),
            locked,
            KEYWORDS,
          );
          expect(forward === null).toBe(backward === null);
        },
      ),
    );
  });
});

/** A text area as far as the session uses one. */
class FakeSurface {
  selectionStart = 0;
  selectionEnd = 0;
  constructor(public value: string) {}
  setRangeText(insert: string, from: number, to: number): void {
    this.value = this.value.slice(0, from) + insert + this.value.slice(to);
    this.selectionStart = this.selectionEnd = from + insert.length;
  }
  setSelectionRange(start: number, end: number): void {
    this.selectionStart = start;
    this.selectionEnd = end;
  }
}

/** An editor's session over a real store of one day, with the clip in editing given. */
function harness(
  text: string,
  filed: readonly FiledKey[],
  editing: number | null,
  filter?: EditFilter,
) {
  const store = createJournalStore({ host: null, storage: null });
  store.replaceState(
    normalizeState({
      version: 2,
      journals: { [DAY]: text },
      keywords: KEYWORDS,
      notebooks: {},
      filed,
    }),
  );
  let newest = text;
  let editingStart = editing;
  const surface = new FakeSurface(text);
  const refusals: Refusal[] = [];
  const view = () => {
    const clips = clipsOf(newest, KEYWORDS);
    const filedNow = store.getState().filed;
    const locked = lockedClipsOf(clips, filedStartsOf(DAY, clips, filedNow), editingStart);
    return { date: DAY, keywords: KEYWORDS, filed: filedNow, locked, editingStart, clips };
  };
  const session = createEditSession(
    {
      surface: () => surface as unknown as HTMLTextAreaElement,
      newest: () => newest,
      recordNewest: (next) => {
        newest = next;
      },
      view,
      setEditingStart: (start) => {
        editingStart = start;
      },
      report: (next, takeBack) => store.saveJournal(DAY, next, takeBack),
      canTakeBack: (effects) => store.canTakeBack(effects),
      refuse: (refusal) => refusals.push(refusal),
      placeCaret: (made, typedByEngine) => {
        if (!typedByEngine) surface.setSelectionRange(made.selection.start, made.selection.end);
      },
    },
    filter,
  );
  /** The engine's own edit of the surface, proposed as the editor's input answer does. */
  const engine = (asked: ProposedEdit): boolean => {
    if (session.refused(asked)) return false;
    const old = surface.value;
    surface.value = editedText(old, asked);
    surface.setSelectionRange(asked.selection.start, asked.selection.end);
    return session.propose(
      editBetween(old, surface.value, { ...asked, selection: asked.selection }),
      true,
    );
  };
  const press = (
    key: string,
    mods: Partial<Record<'shiftKey' | 'ctrlKey' | 'altKey', boolean>> = {},
  ) => {
    const { locked, clips } = view();
    const outcome = keyOutcome(
      { key, code: '', shiftKey: false, ctrlKey: false, metaKey: false, altKey: false, ...mods },
      {
        text: newest,
        selection: { start: surface.selectionStart, end: surface.selectionEnd },
        clips,
        locked,
        keywords: KEYWORDS,
        trigger: null,
        active: NO_ACTIVE_ITEM,
        tabLeaves: false,
        prefixOf: () => '  ',
      },
    );
    if (outcome.type === 'edit') session.propose(outcome.edit);
    else if (outcome.type === 'check') engine(outcome.edit);
    else if (outcome.type === 'history') session.moveHistory(outcome.direction);
  };
  return {
    store,
    surface,
    session,
    refusals,
    press,
    engine,
    view,
    select: (start: number, end = start) => surface.setSelectionRange(start, end),
    day: () => memberText(store.getState().journals, DAY) ?? '',
    notebook: (slug: string) => memberText(store.getState().notebooks, slug) ?? '',
    text: () => newest,
  };
}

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

// The property: over random days with filed, open and in-editing clips, random selections and
// every kind of edit, no locked clip's text changes, and the store holds what the surface shows.
const WORDS = ['a', 'lamp', 'buy', 'x', ' ', '\t'];
const lineArb = fc.oneof(
  fc.array(fc.constantFrom(...WORDS), { minLength: 1, maxLength: 3 }).map((w) => w.join(' ')),
  fc
    .tuple(
      fc.constantFrom('/idea ', '/work '),
      fc.array(fc.constantFrom('a', 'lamp', 'buy'), { minLength: 1, maxLength: 3 }),
    )
    .map(([token, w]) => token + w.join(' ')),
  fc.constantFrom('  more', ''),
);
const dayArb = fc.array(lineArb, { minLength: 1, maxLength: 7 }).map((lines) => lines.join('\n'));
const stepArb = fc.oneof(
  fc.record({
    kind: fc.constant('key' as const),
    key: fc.constantFrom('x', ' ', 'Backspace', 'Delete', 'Enter', 'Tab'),
    shift: fc.boolean(),
    ctrl: fc.boolean(),
    alt: fc.boolean(),
  }),
  fc.record({
    kind: fc.constant('engine' as const),
    inputType: fc.constantFrom(
      'insertFromPaste',
      'deleteWordBackward',
      'deleteByCut',
      'insertFromDrop',
    ),
    insert: fc.constantFrom('', 'p\nq', '/idea z', ' '),
    back: fc.nat(8),
  }),
  fc.record({ kind: fc.constantFrom('undo' as const, 'redo' as const) }),
);
const caseArb = dayArb.chain((text) => {
  const clips = findClips(text, KEYWORDS);
  return fc.record({
    text: fc.constant(text),
    filedMask: fc.array(fc.boolean(), { minLength: clips.length, maxLength: clips.length }),
    editing: fc.option(fc.nat(Math.max(0, clips.length - 1)), { nil: null }),
    steps: fc.array(fc.tuple(fc.nat(text.length + 4), fc.nat(text.length + 4), stepArb), {
      minLength: 1,
      maxLength: 6,
    }),
  });
});

/** Sources (slash to content end) of the clips of a text, counted. */
function sources(text: string): Map<string, number> {
  const counts = new Map<string, number>();
  for (const clip of findClips(text, KEYWORDS)) {
    const source = text.slice(clip.tokenStart, clip.contentEnd);
    counts.set(source, (counts.get(source) ?? 0) + 1);
  }
  return counts;
}

function keepsLocked(oldText: string, locked: readonly Clip[], newText: string): boolean {
  const left = sources(newText);
  for (const clip of locked) {
    const source = oldText.slice(clip.tokenStart, clip.contentEnd);
    if (source === '') continue;
    const count = left.get(source) ?? 0;
    if (count === 0) return false;
    left.set(source, count - 1);
  }
  return true;
}

function editProperty(filter: EditFilter) {
  return fc.property(caseArb, ({ text, filedMask, editing, steps }) => {
    const clips = findClips(text, KEYWORDS);
    const filed = clips
      .filter((_, i) => filedMask[i])
      .map((c) => makeFiledKey(DAY, c.slug, c.text));
    const editingClip = editing === null ? null : (clips[editing] ?? null);
    const h = harness(
      text,
      filed,
      editingClip !== null && filedMask[editing!] ? editingClip.tokenStart : null,
      filter,
    );
    for (const [a, b, step] of steps) {
      const length = h.text().length;
      h.select(Math.min(a, length), Math.min(b, length));
      const before = h.text();
      const { locked } = h.view();
      if (step.kind === 'key')
        h.press(step.key, { shiftKey: step.shift, ctrlKey: step.ctrl, altKey: step.alt });
      else if (step.kind === 'engine') {
        const from = Math.max(
          0,
          Math.min(a, b, length) - (step.inputType === 'deleteWordBackward' ? step.back : 0),
        );
        const to = Math.min(length, Math.max(a, b));
        h.engine(
          edit(from, to, step.inputType.startsWith('delete') ? '' : step.insert, step.inputType, {
            start: a > length ? length : a,
            end: b > length ? length : b,
          }),
        );
      } else h.press(step.kind === 'undo' ? 'z' : 'y', { ctrlKey: true });
      // A history move may take back a filing, which unlocks what that filing locked.
      if (step.kind === 'key' || step.kind === 'engine') {
        if (!keepsLocked(before, locked, h.text())) return false;
      }
      if (h.surface.value !== h.text()) return false;
      if (isBlank(h.text()) ? !isBlank(h.day()) : h.day() !== h.text()) return false;
    }
    return true;
  });
}

describe('every edit through the one filter', () => {
  test('keeps every locked clip whole, and the store holds what the surface shows', () => {
    fc.assert(editProperty(filterEdit), { numRuns: 400 });
  });

  test('a filter that looks only at the selection ends lets a locked clip be damaged', () => {
    const endsOnly: EditFilter = (_text, asked, locked) =>
      locked.some((clip) => isInClip(asked.before.start, clip) || isInClip(asked.before.end, clip))
        ? { at: asked.before.start, message: LOCKED_CLIP_TIP }
        : null;
    const result = fc.check(editProperty(endsOnly), { numRuns: 400 });
    expect(result.failed).toBe(true);
  });
});
