// A loopback HTTPS server for the update service's tests. It serves the
// files of --root on 127.0.0.1 only, prints "listening <port>" once ready,
// and stops by itself after --lifetime seconds or when its standard input
// closes (that is, when the test that started it is gone). With --plain it
// speaks plain HTTP instead (the Windows tests under Wine, which cannot be
// made to trust a test certificate authority).
//   /<path>          the file, with its length
//   /chunked/<path>  the file in chunks, without a length
//   /slow/<path>     the file with its length, 64 KiB every 150 ms
//   /hang/<any>      accepts the request and never answers
//   /trickle/<path>  the file with its length, 4 bytes a second
//   /huge/<any>      announces 8 GiB, then sends zero bytes as fast as it can
//   /endless/<any>   zero bytes as fast as it can, without a length
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { readFileSync, statSync } from 'node:fs';
import { resolve, sep } from 'node:path';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    root: { type: 'string' },
    cert: { type: 'string' },
    key: { type: 'string' },
    plain: { type: 'boolean', default: false },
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

const server = (values.plain ? createHttpServer : createHttpsServer)(
  values.plain ? {} : { cert: readFileSync(values.cert), key: readFileSync(values.key) },
  (request, response) => {
    const url = new URL(request.url, 'https://127.0.0.1');
    const endless = /^\/(hang|huge|endless)\//.exec(url.pathname)?.[1];
    if (endless === 'hang') return;
    if (endless !== undefined) {
      response.writeHead(
        200,
        endless === 'huge' ? { 'content-length': String(8 * 1024 ** 3) } : {},
      );
      const zeros = Buffer.alloc(65_536);
      const more = () => {
        while (!response.destroyed && response.write(zeros));
      };
      response.on('drain', more);
      more();
      return;
    }
    const mode = /^\/(chunked|slow|trickle)\//.exec(url.pathname)?.[1] ?? 'plain';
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
    if (mode === 'trickle') {
      response.writeHead(200, { 'content-length': body.length });
      let at = 0;
      const timer = setInterval(() => {
        if (response.destroyed || at >= body.length) {
          clearInterval(timer);
          response.end();
          return;
        }
        response.write(body.subarray(at, at + 4));
        at += 4;
      }, 1000);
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
