// The smoke test of the installed Windows program on a real Windows machine
// with the WebView2 runtime (.github/workflows/windows.yml): today's page
// shows, a typed sentence reaches the day file, and a close request saves and
// ends the program. The page is reached through the web view's DevTools
// protocol, as Microsoft documents for automating WebView2 with Playwright;
// its port is asked for with the program's "--edge-webview-switches=",
// which the WebView2 header says is appended to the browser's arguments
// after the program's own.
// The close request is the window's WM_CLOSE, as a person's click on the
// close box sends it.
//
// usage: node host/windows/tests/smoke.mjs PATH\TO\dovrel.exe
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from '@playwright/test';

const program = process.argv[2];
const port = 9222;
const sentence = 'A sentence typed on Windows reaches the day file.';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
function today() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

// A journal folder of its own, remembered in the settings as after an
// earlier start, so that no folder question comes first.
const root = mkdtempSync(join(tmpdir(), 'dovrel-smoke-'));
const journal = join(root, 'Journal');
mkdirSync(journal);
const settings = join(process.env.APPDATA, 'app.dovrel.journal');
mkdirSync(settings, { recursive: true });
writeFileSync(join(settings, 'settings.json'), JSON.stringify({ dataDir: journal }));

const started = spawn(program, [`--edge-webview-switches=--remote-debugging-port=${port}`], {
  stdio: 'inherit',
});
const ended = new Promise((done) => started.on('exit', (code) => done(code)));

async function connect() {
  for (let attempt = 0; attempt < 60; attempt++) {
    try {
      return await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    } catch {
      await sleep(1000);
    }
  }
  throw new Error('the web view never offered its DevTools port');
}

let failure = null;
try {
  const browser = await connect();
  const context = browser.contexts()[0];
  const page = context.pages()[0] ?? (await context.waitForEvent('page'));
  // Today's page: the editor holds the caret once the journal is read.
  await page.waitForFunction(
    () => document.activeElement?.classList.contains('editor-face') === true,
    null,
    { timeout: 60_000 },
  );
  await page.keyboard.type(sentence, { delay: 20 });
  await page.waitForFunction(
    (text) => document.querySelector('.editor-face')?.value.includes(text),
    sentence,
  );
  console.log("smoke: today's page shows and took the sentence");
  // The close request, while the sentence may still be waiting to be saved.
  execFileSync('powershell', [
    '-NoProfile',
    '-Command',
    `if (-not (Get-Process -Id ${started.pid}).CloseMainWindow()) { exit 1 }`,
  ]);
  const code = await Promise.race([ended, sleep(60_000).then(() => 'still running')]);
  if (code !== 0) throw new Error(`after the close request the program ended with ${code}`);
  const day = readFileSync(join(journal, 'journals', `${today()}.md`), 'utf8');
  if (!day.includes(sentence)) throw new Error(`the day file lacks the sentence: ${day}`);
  console.log('smoke: the close request saved the day and ended the program');
} catch (error) {
  failure = error;
  started.kill();
}
if (failure) {
  console.error(`smoke: FAILED: ${failure.message}`);
  process.exit(1);
}
