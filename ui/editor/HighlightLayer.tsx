import { memo, type Ref } from 'react';
import type { ChunkRun, LayerChunk } from './layerChunks';

function sameRuns(a: readonly ChunkRun[], b: readonly ChunkRun[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i]!;
    const y = b[i]!;
    if (
      x.text !== y.text ||
      x.className !== y.className ||
      x.lockedClip !== y.lockedClip ||
      x.note !== y.note
    ) {
      return false;
    }
  }
  return true;
}

/** One block of whole lines; drawn again only when its runs change. */
const LayerBlock = memo(
  function LayerBlock({ runs }: { runs: readonly ChunkRun[] }) {
    return (
      <span className="layer-block">
        {runs.map((run, i) => (
          <Run key={i} run={run} />
        ))}
      </span>
    );
  },
  (prev, next) => sameRuns(prev.runs, next.runs),
);

function Run({ run }: { run: ChunkRun }) {
  const note = run.note ? <span className="clip-editing-note">(in Editing)</span> : null;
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
      <span className={run.className} data-locked-clip={run.lockedClip ?? undefined}>
        {run.text}
      </span>
      {note}
    </>
  );
}

/**
 * The layer under the writing surface: the day's text drawn again with its clips coloured, in
 * blocks of whole lines that lie exactly under the surface's own invisible glyphs.
 */
export const HighlightLayer = memo(function HighlightLayer({
  chunks,
  layerRef,
}: {
  chunks: readonly LayerChunk[];
  layerRef: Ref<HTMLDivElement>;
}) {
  return (
    <div className="editor-layer" ref={layerRef}>
      <pre className="highlight" aria-hidden="true">
        {chunks.map((chunk) => (
          <LayerBlock key={chunk.key} runs={chunk.runs} />
        ))}
      </pre>
    </div>
  );
});
