import { memo, useLayoutEffect, useRef, type Ref } from 'react';
import type { ChunkRun, LayerChunk } from './layerChunks';
import { noteMovedBlock, syncLockedMarks, writeLockedMarks } from './lockedMarks';

/**
 * Whether a block draws the same after moving by `shift` characters: the same texts and classes,
 * and each locked clip moved by the same amount.
 */
function sameRuns(a: readonly ChunkRun[], b: readonly ChunkRun[], shift: number): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (
      x.text !== y.text ||
      x.className !== y.className ||
      x.note !== y.note ||
      (x.lockedClip === null ? y.lockedClip !== null : x.lockedClip + shift !== y.lockedClip)
    ) {
      return false;
    }
  }
  return true;
}

/** One block of whole lines; drawn again only when its runs change, not when it only moves. */
const LayerBlock = memo(
  function LayerBlock({ chunk }: { chunk: LayerChunk }) {
    const ref = useRef<HTMLSpanElement>(null);
    useLayoutEffect(() => {
      if (ref.current !== null) writeLockedMarks(ref.current, chunk);
    });
    return (
      <span className="layer-block" ref={ref}>
        {chunk.runs.map((run, i) => (
          <Run key={i} run={run} />
        ))}
      </span>
    );
  },
  (prev, next) => sameRuns(prev.chunk.runs, next.chunk.runs, next.chunk.start - prev.chunk.start),
);

function Run({ run }: { run: ChunkRun }) {
  const note = run.note ? (
    <span className="clip-editing-note">
      <span>(in Editing)</span>
    </span>
  ) : null;
  if (run.className === null) {
    return note === null ? (
      run.text
    ) : (
      <>
        {run.text}
        {note}
      </>
    );
  }
  return (
    <>
      <span className={run.className}>{run.text}</span>
      {note}
    </>
  );
}

/** How long the page must be idle before moved blocks get their marks rewritten, at most. */
const SYNC_DELAY = 250;

/**
 * The layer under the writing surface: the day's text drawn again with its clips coloured, in
 * blocks of whole lines that lie exactly under the surface's own invisible glyphs. Runs of a
 * locked clip carry its token start as `data-locked-clip`; blocks that an edit only moved get
 * theirs rewritten once the page is idle, and the hit test brings them up to date first.
 */
export const HighlightLayer = memo(function HighlightLayer({
  chunks,
  layerRef,
}: {
  chunks: readonly LayerChunk[];
  layerRef: Ref<HTMLDivElement>;
}) {
  const blockRef = useRef<HTMLPreElement>(null);
  useLayoutEffect(() => {
    const pre = blockRef.current;
    if (pre === null) return;
    let behind = false;
    chunks.forEach((chunk, i) => {
      const block = pre.children[i];
      if (block !== undefined && noteMovedBlock(block, chunk)) behind = true;
    });
    if (!behind) return;
    const sync = (): void => syncLockedMarks(pre);
    if (typeof requestIdleCallback === 'function') {
      const handle = requestIdleCallback(sync, { timeout: SYNC_DELAY });
      return () => cancelIdleCallback(handle);
    }
    const handle = setTimeout(sync, SYNC_DELAY);
    return () => clearTimeout(handle);
  }, [chunks]);
  return (
    <div className="editor-layer" ref={layerRef}>
      <pre className="highlight" aria-hidden="true" ref={blockRef}>
        {chunks.map((chunk) => (
          <LayerBlock key={chunk.key} chunk={chunk} />
        ))}
      </pre>
    </div>
  );
});
