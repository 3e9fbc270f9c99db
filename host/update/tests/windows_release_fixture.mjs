// The releases the Windows update tests fetch under Wine, made on the Linux
// side (minisign and Node do not run inside Wine): two key pairs, the old
// and new stand-in programs, signed variants of the new one, the manifests
// below, and the loopback server (plain HTTP) serving them. Once all is in
// place it writes <folder>/fixture.json:
//   { "port", "publicKey" (base64 of the trusted key's file), "oldApp", "newApp" }
// and keeps the server running until its standard input closes or
// --lifetime seconds have passed.
//
// usage: node windows_release_fixture.mjs --folder F --old OLD.exe --new NEW.exe [--lifetime S]
//
// Manifests under /manifests/, as in the Linux fixture (test_support.cpp):
// newer.json (0.2.0, prehashed), legacy.json (plain signature), chunked.json
// (no length), bad-signature.json (signature of the old program),
// other-key.json, tampered.json, relabelled.json (signed 0.2.0, offered as
// 0.3.0), other-platform.json (signed for linux-x86_64),
// malformed-signature.json, older.json (0.0.9), equal.json (0.1.0),
// plain-http-download.json (plain HTTP to a host other than 127.0.0.1),
// missing-download.json, not-json.json, and hang-, trickle-, huge- and
// endless-download.json, whose downloads the server holds up.
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    folder: { type: 'string' },
    old: { type: 'string' },
    new: { type: 'string' },
    lifetime: { type: 'string', default: '900' },
  },
});
const folder = values.folder;
const served = join(folder, 'served');
mkdirSync(join(served, 'manifests'), { recursive: true });

function makeKeys(name) {
  const keys = { pub: join(folder, `${name}.pub`), key: join(folder, `${name}.key`) };
  execFileSync('minisign', ['-G', '-W', '-p', keys.pub, '-s', keys.key], { stdio: 'ignore' });
  return keys;
}

let signatures = 0;
function sign(keys, file, comment, legacy = false) {
  const signature = join(folder, `signature-${++signatures}.minisig`);
  execFileSync(
    'minisign',
    ['-S', ...(legacy ? ['-l'] : []), '-s', keys.key, '-m', join(served, file), '-x', signature]
      .concat(comment === undefined ? [] : ['-t', comment]),
    { stdio: 'ignore' },
  );
  return readFileSync(signature).toString('base64');
}

const release = makeKeys('release');
const stranger = makeKeys('stranger');
copyFileSync(values.old, join(served, 'app-old'));
// Padding makes the download long enough for several progress events; the
// program still runs.
const newApp = Buffer.concat([readFileSync(values.new), Buffer.alloc(300 * 1024)]);
writeFileSync(join(served, 'app-new'), newApp);
const tampered = Buffer.from(newApp);
tampered[tampered.length >> 1] ^= 0x01;
writeFileSync(join(served, 'app-tampered'), tampered);

const server = spawn(
  process.execPath,
  [
    join(dirname(fileURLToPath(import.meta.url)), 'loopback_server.mjs'),
    '--plain',
    '--root',
    served,
    '--lifetime',
    values.lifetime,
  ],
  { stdio: ['pipe', 'pipe', 'inherit'] },
);
const port = await new Promise((resolve, reject) => {
  let seen = '';
  server.stdout.on('data', (chunk) => {
    seen += chunk;
    const found = /^listening (\d+)\n/.exec(seen);
    if (found) resolve(Number(found[1]));
  });
  server.on('exit', () => reject(new Error('the loopback server ended: ' + seen)));
});
const url = (path) => `http://127.0.0.1:${port}${path}`;

const manifest = (version, download, signature) =>
  JSON.stringify({
    version,
    notes: `Notes of ${version}`,
    pub_date: '2026-12-16T10:00:00Z',
    platforms: { 'windows-x86_64': { url: download, signature } },
  });
const write = (name, text) => writeFileSync(join(served, 'manifests', name), text);
const comment = (file, version = '0.2.0', platform = 'windows-x86_64') =>
  `dovrel ${version} ${platform} ${file}`;

const signature = sign(release, 'app-new', comment('app-new'));
const newUrl = url('/app-new');
write('newer.json', manifest('0.2.0', newUrl, signature));
write('legacy.json', manifest('0.2.0', newUrl, sign(release, 'app-new', comment('app-new'), true)));
write('chunked.json', manifest('0.2.0', url('/chunked/app-new'), signature));
write('bad-signature.json', manifest('0.2.0', newUrl, sign(release, 'app-old', comment('app-old'))));
write('other-key.json', manifest('0.2.0', newUrl, sign(stranger, 'app-new', comment('app-new'))));
write('relabelled.json', manifest('0.3.0', newUrl, signature));
write(
  'other-platform.json',
  manifest('0.2.0', newUrl, sign(release, 'app-new', comment('app-new', '0.2.0', 'linux-x86_64'))),
);
write('tampered.json', manifest('0.2.0', url('/app-tampered'), signature));
write(
  'malformed-signature.json',
  manifest('0.2.0', newUrl, Buffer.from('not a signature').toString('base64')),
);
write('older.json', manifest('0.0.9', newUrl, signature));
write('equal.json', manifest('0.1.0', newUrl, signature));
write('plain-http-download.json', manifest('0.2.0', `http://localhost:${port}/app-new`, signature));
write('missing-download.json', manifest('0.2.0', url('/nothing-here'), signature));
write('not-json.json', '<html>maintenance</html>');
for (const mode of ['hang', 'trickle', 'huge', 'endless']) {
  write(`${mode}-download.json`, manifest('0.2.0', url(`/${mode}/app-new`), signature));
}

writeFileSync(
  join(folder, 'fixture.json'),
  JSON.stringify({
    port,
    publicKey: readFileSync(release.pub).toString('base64'),
    oldApp: 'app-old',
    newApp: 'app-new',
  }),
);

const stop = () => {
  server.kill();
  process.exit(0);
};
setTimeout(stop, Number(values.lifetime) * 1000).unref();
process.stdin.on('end', stop);
process.stdin.on('error', stop);
process.stdin.resume();
