// The two type faces travel with the page, so the look is the same on every
// machine and offline. Each weight file declares a Latin and a Latin Extended
// face with their character ranges, so a page in plain English fetches only
// the Latin files. Fraunces is the variable face (weight axis 100 to 900),
// which is what renders the writing weight of 460 as such.
import '@fontsource/outfit/400.css';
import '@fontsource/outfit/500.css';
import '@fontsource/outfit/600.css';
import '@fontsource-variable/fraunces/wght.css';
import '@fontsource-variable/fraunces/wght-italic.css';

/**
 * The faces the first frame draws: the interface's weights, the writing weight, and its italic,
 * in which an empty day shows its placeholder.
 */
const FIRST_FRAME_FACES = [
  '400 16px Outfit',
  '500 16px Outfit',
  '600 16px Outfit',
  '460 21px "Fraunces Variable"',
  'italic 460 21px "Fraunces Variable"',
];

/**
 * Starts loading the faces the first frame needs, while the page still waits for the journal:
 * left to the first layout, they would be fetched and read only then, on the way to the first
 * frame, which might even be drawn in the fallback face.
 */
export function startLoadingFaces(): void {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (fonts === undefined) return;
  for (const face of FIRST_FRAME_FACES) void fonts.load(face).catch(() => undefined);
}
