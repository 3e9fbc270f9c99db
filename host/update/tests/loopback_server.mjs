// A loopback HTTPS server for the update service's tests. It serves the
// files of --root on 127.0.0.1 only, prints "listening <port>" once ready,
// and stops by itself after --lifetime seconds or when its standard input
// closes (that is, when the test that started it is gone).
//   /<path>          the file, with its length
//   /chunked/<path>  the file in chunks, without a length
//   /slow/<path>     the file with its length, 64 KiB every 150 ms
import { createServer } from 'node:https';
import { readFileSync, statSync } from 'node:fs';
import { resolve, sep } from 'node:path';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    root: { type: 'string' },
    cert: { type: 'string' },
    key: { type: 'string' },
    lifetime: { type: 'string', default: '120' },
  },
});
const root = resolve(values.root);

function fileFor(urlPath) {
  const path = resolve(root, '.' + decodeURIComponent(urlPath));
  if (!path.startsWith(root + sep)) return null;
  try {
    return statSync(path).isFile() ? path : null;
  } catch {
    return null;
  }
}

const server = createServer(
  { cert: readFileSync(values.cert), key: readFileSync(values.key) },
  (request, response) => {
    const url = new URL(request.url, 'https://127.0.0.1');
    const mode = /^\/(chunked|slow)\//.exec(url.pathname)?.[1] ?? 'plain';
    const file = fileFor(mode === 'plain' ? url.pathname : url.pathname.slice(mode.length + 1));
    if (request.method !== 'GET' || file === null) {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found');
      return;
    }
    const body = readFileSync(file);
    if (mode === 'plain') {
      response.writeHead(200, { 'content-length': body.length });
      response.end(body);
      return;
    }
    if (mode === 'slow') {
      response.writeHead(200, { 'content-length': body.length });
      let at = 0;
      const next = () => {
        if (response.destroyed) return;
        response.write(body.subarray(at, at + 65_536));
        at += 65_536;
        if (at < body.length) setTimeout(next, 150);
        else response.end();
      };
      next();
      return;
    }
    response.writeHead(200, { 'content-type': 'application/octet-stream' });
    for (let at = 0; at < body.length; at += 50_000) response.write(body.subarray(at, at + 50_000));
    response.end();
  },
);

function stop() {
  server.close();
  server.closeAllConnections();
  process.exit(0);
}

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});
setTimeout(stop, Number(values.lifetime) * 1000).unref();
process.stdin.on('end', stop);
process.stdin.on('error', stop);
process.stdin.resume();
