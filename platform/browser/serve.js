// A static file server for the site: the right types for .wasm and the manifest, no
// caching headers that would hide a rebuild, and a gzip answer for clients that ask for it.
//   node platform/browser/serve.js SITE_DIR [HOST] [PORT] [--tls-cert FILE --tls-key FILE]
// (PORT 0: any free port; with a PEM certificate chain and its key it serves https).
// Prints "serving http://HOST:PORT/" (or https) once it listens.
'use strict';
const http = require('http');
const https = require('https');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.tavo': 'text/plain; charset=utf-8', '.txt': 'text/plain; charset=utf-8'
};

// mounts: extra folders by address prefix, as { '/tests/': '/path/to/tests' }, or fixed
// answers for exact addresses, as { '/deployment.json': { body: '...' } } (for test runs).
// tls: { cert, key } (PEM texts) to serve https.
function serve(root, host, port, onListening, mounts = {}, tls = null) {
  root = path.resolve(root);
  const answer = (req, res) => {
    let url;
    try { url = new URL(req.url, 'http://x'); } catch (e) { res.writeHead(400); return res.end('bad address'); }
    let rel;
    try { rel = decodeURIComponent(url.pathname); } catch (e) { res.writeHead(400); return res.end('bad address'); }
    if (rel.endsWith('/')) rel += 'index.html';
    const fixed = mounts[rel];
    if (fixed && typeof fixed === 'object') {
      res.writeHead(200, { 'Content-Type': types[path.extname(rel)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      return res.end(fixed.body);
    }
    let base = root;
    for (const [prefix, dir] of Object.entries(mounts)) {
      if (typeof dir !== 'string') continue;
      if (rel.startsWith(prefix)) { base = path.resolve(dir); rel = '/' + rel.slice(prefix.length); break; }
    }
    const file = path.resolve(base, '.' + rel);
    // Nothing outside the site (or a mounted folder) is served.
    if (file !== base && !file.startsWith(base + path.sep)) { res.writeHead(403); return res.end('forbidden'); }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404); return res.end('not found'); }
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
      const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && path.extname(file) !== '.png';
      if (gzip) headers['Content-Encoding'] = 'gzip';
      else headers['Content-Length'] = st.size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') return res.end();
      const stream = fs.createReadStream(file);
      if (gzip) stream.pipe(zlib.createGzip({ level: 6 })).pipe(res);
      else stream.pipe(res);
    });
  };
  const server = tls ? https.createServer({ cert: tls.cert, key: tls.key }, answer) : http.createServer(answer);
  server.listen(port, host, () => onListening(server));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name) => {
    const i = args.indexOf(name);
    return i < 0 ? null : args.splice(i, 2)[1];
  };
  const certFile = option('--tls-cert'), keyFile = option('--tls-key');
  const [root, host = '127.0.0.1', port = '8080'] = args;
  if (!root || !certFile !== !keyFile) {
    console.error('usage: node serve.js SITE_DIR [HOST] [PORT] [--tls-cert FILE --tls-key FILE]');
    process.exit(2);
  }
  let tls = null;
  try {
    if (certFile) tls = { cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) };
  } catch (e) {
    console.error('serve.js: cannot read the certificate or its key: ' + e.message);
    process.exit(1);
  }
  const server = serve(root, host, Number(port), (s) => {
    const a = s.address();
    console.log('serving ' + (tls ? 'https' : 'http') + '://' + (a.family === 'IPv6' ? '[' + a.address + ']' : a.address) +
      ':' + a.port + '/');
  }, {}, tls);
  server.on('error', (e) => { console.error('serve.js: ' + e.message); process.exit(1); });
  for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => server.close(() => process.exit(0)));
}
