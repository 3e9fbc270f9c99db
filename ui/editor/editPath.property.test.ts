import fc from 'fast-check';
import { describe, expect, test } from 'vitest';
import { findClips, isInClip, makeFiledKey, type Clip } from '../../model/clips';
import { isBlank } from '../../model/state';
import { filterEdit, LOCKED_CLIP_TIP, type EditFilter } from './editFilter';
import { DAY, edit, harness, KEYWORDS } from './testing/sessionHarness';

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
