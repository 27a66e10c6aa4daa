'use strict';

// A registry on 127.0.0.1 for the install test: it serves the packages of the
// given tarballs as npm's registry does (a document per package that lists its
// version with the manifest, the tarball's address and integrity, and the
// tarballs), and writes the port it listens on to PORT_FILE.
// Usage: node registry.js PORT_FILE TARBALL...

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const zlib = require('node:zlib');

// The package.json inside the npm tarball BYTES (a gzipped tar file).
function manifestIn(bytes) {
  const tar = zlib.gunzipSync(bytes);
  for (let at = 0; at + 512 <= tar.length;) {
    const name = tar.toString('utf8', at, at + 100).replace(/\0.*$/s, '');
    const size = parseInt(tar.toString('latin1', at + 124, at + 136), 8) || 0;
    if (name === 'package/package.json') return JSON.parse(tar.toString('utf8', at + 512, at + 512 + size));
    at += 512 + Math.ceil(size / 512) * 512;
  }
  throw new Error('the tarball holds no package/package.json');
}

const [portFile, ...tarballs] = process.argv.slice(2);
const packages = new Map();
for (const file of tarballs) {
  const bytes = fs.readFileSync(file);
  const manifest = manifestIn(bytes);
  const integrity = `sha512-${crypto.createHash('sha512').update(bytes).digest('base64')}`;
  packages.set(manifest.name, { manifest, bytes, integrity });
}

const TARBALLS = '/-/tarballs/';
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://registry').pathname);
  const tarball = name.startsWith(TARBALLS) ? packages.get(name.slice(TARBALLS.length)) : undefined;
  if (tarball !== undefined) {
    response.setHeader('content-type', 'application/octet-stream');
    response.end(tarball.bytes);
    return;
  }
  const found = packages.get(name.slice(1));
  if (found === undefined) {
    response.writeHead(404, { 'content-type': 'application/json' });
    response.end('{"error":"not found"}');
    return;
  }
  const { manifest, integrity } = found;
  const address = `http://127.0.0.1:${server.address().port}${TARBALLS}${manifest.name}`;
  response.setHeader('content-type', 'application/json');
  response.end(JSON.stringify({
    name: manifest.name,
    'dist-tags': { latest: manifest.version },
    versions: { [manifest.version]: { ...manifest, dist: { tarball: address, integrity } } },
  }));
});
server.listen(0, '127.0.0.1', () => fs.writeFileSync(portFile, `${server.address().port}\n`));
