import { findClips } from '../../model/clips';

export interface PrintCopyProps {
  /** The heading the printed page starts with: the day's name with its year, or the notebook's. */
  readonly heading: string;
  readonly kicker: string;
  readonly text: string;
  /** The registered keywords, whose clips are marked; none for a notebook. */
  readonly keywords: readonly string[];
}

/**
 * The whole text of the day or notebook shown, as the printer gets it: the writing surfaces
 * show only what fits their box, so the print layout hides them and shows this copy instead,
 * with each clip set off by a rule in the margin. Drawn only while the page is printed.
 */
export function PrintCopy({ heading, kicker, text, keywords }: PrintCopyProps) {
  const runs: { text: string; clip: boolean }[] = [];
  let at = 0;
  for (const clip of findClips(text, keywords)) {
    if (clip.tokenStart > at) runs.push({ text: text.slice(at, clip.tokenStart), clip: false });
    runs.push({ text: text.slice(clip.tokenStart, clip.contentEnd), clip: true });
    at = clip.contentEnd;
  }
  if (at < text.length) runs.push({ text: text.slice(at), clip: false });
  return (
    <article className="print-copy">
      <p className="kicker">{kicker}</p>
      <h1>{heading}</h1>
      <div className="print-text">
        {runs.map((run, index) =>
          run.clip ? (
            <mark key={index} className="print-clip">
              {run.text}
            </mark>
          ) : (
            <span key={index}>{run.text}</span>
          ),
        )}
      </div>
    </article>
  );
}
