/**
 * Gives each test worker an X display of its own. The desktop suite may start several virtual
 * displays and name them in `DOVREL_DISPLAYS` (separated by spaces); a worker then takes the one
 * its pool number picks, so no two files running at once share a display. Tests that type with
 * xdotool need the focused window of their display to be theirs alone.
 *
 * Without `DOVREL_DISPLAYS` the display from the environment stays, and the files run one at a time.
 */
const displays = (process.env.DOVREL_DISPLAYS ?? '').split(' ').filter((name) => name !== '');
// Vitest numbers the workers running at the same time 1, 2, … up to the number of workers.
const worker = Number(process.env.VITEST_POOL_ID ?? '1');
if (displays.length > 0) process.env.DISPLAY = displays[(worker - 1) % displays.length];
