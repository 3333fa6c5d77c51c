// The browser tests: the game's site in Debian's headless chromium, on a phone's screen
// (412×915 CSS pixels, device pixel ratio 2.625, touch), driven by real touch events.
//   node tests/browser/run.js SITE_DIR ROOMS_BINARY [TEST...]
// Tests (default: all of them): offline-match, two-pages, offline-cache, reload-settings,
// draw-in-part, back-pause-audio, private-room, lobby, login-board, secure-page. The back-end of
// login-board is the tavo-backend beside the room server's folder (or TAVO_BACKEND).
'use strict';
const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser } = require('./browser.js');
const { serve } = require('../../platform/browser/serve.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const LINES = [];
for (let r = 0; r <= 5; ++r) for (let c = 0; c <= 4; ++c) LINES.push('LineH_' + r + '_' + c);
for (let r = 0; r <= 4; ++r) for (let c = 0; c <= 5; ++c) LINES.push('LineV_' + r + '_' + c);

// A certificate of the test's own for 127.0.0.1 (openssl), and the digest of its public key
// that the browser is told to trust (it trusts nothing else it does not already).
function makeCertificate(cleanup) {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tavo-web-tls-'));
  cleanup.push(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cert = path.join(dir, 'cert.pem'), key = path.join(dir, 'key.pem');
  require('child_process').execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256',
    '-nodes', '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
  { stdio: 'ignore' });
  const crypto = require('crypto');
  const spki = new crypto.X509Certificate(fs.readFileSync(cert)).publicKey.export({ type: 'spki', format: 'der' });
  return { certFile: cert, keyFile: key, cert: fs.readFileSync(cert), key: fs.readFileSync(key),
    spki: crypto.createHash('sha256').update(spki).digest('base64') };
}

// Starts a static server on a free loopback port; mounts /tests/ on the test scripts, and
// answers the addresses in fixed (as { '/x.json': { body } }) with their bodies; fixed
// stays the server's, so that addresses added to it later are answered too.
function startSite(siteDir, fixed = {}, tls = null) {
  fixed['/tests/'] = path.join(__dirname, 'scripts');
  return new Promise((resolve, reject) => {
    const server = serve(siteDir, '127.0.0.1', 0, (s) => resolve(s), fixed, tls);
    server.on('error', reject);
  });
}

// A tavo-rooms of the test's own on a free loopback port; resolves with its port.
// With tls (makeCertificate's), it speaks wss only.
function startRooms(binary, cleanup, tls = null) {
  const args = ['--listen', '127.0.0.1:0', '--region', 'local', '--log-level', 'info'];
  if (tls) args.push('--tls-cert', tls.certFile, '--tls-key', tls.keyFile);
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const timer = setTimeout(() => reject(new Error('tavo-rooms did not start: ' + seen)), 15000);
    const look = (d) => {
      seen += d;
      const m = seen.match(/listening on 127\.0\.0\.1:(\d+)/);
      if (m) { clearTimeout(timer); resolve(+m[1]); }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    cleanup.push(() => new Promise((r) => { if (child.exitCode !== null) return r(); child.on('exit', r); child.kill('SIGTERM'); }));
  });
}

// A relay from a free loopback port to the room server, standing for a phone's network:
// down(true) drops every connection through it at once (no closing handshake, as when a
// phone loses its network) and refuses new ones until down(false).
function startRelay(targetPort, cleanup) {
  const net = require('net');
  const sockets = new Set();
  let down = false;
  const server = net.createServer((client) => {
    if (down) { client.destroy(); return; }
    const up = net.connect(targetPort, '127.0.0.1');
    const end = () => { client.destroy(); up.destroy(); sockets.delete(client); sockets.delete(up); };
    for (const s of [client, up]) { sockets.add(s); s.on('error', end); s.on('close', end); }
    client.pipe(up);
    up.pipe(client);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      cleanup.push(() => new Promise((r) => { for (const s of sockets) s.destroy(); server.close(r); }));
      resolve({
        port: server.address().port,
        down(on) { down = on; if (on) for (const s of sockets) s.destroy(); },
      });
    });
  });
}

// A tavo-backend of the test's own on a free loopback port, its store in a fresh folder,
// answering CORS for the given page origins; resolves with its address.
function startBackend(binary, cleanup, origins) {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tavo-web-backend-'));
  const args = ['--listen', '127.0.0.1:0', '--store', 'sqlite:' + path.join(dir, 'backend.db'), '--device-interval', '1'];
  for (const o of origins) args.push('--cors-origin', o);
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const timer = setTimeout(() => reject(new Error('tavo-backend did not start: ' + seen)), 15000);
    const look = (d) => {
      seen = (seen + d).slice(-8000);
      const m = seen.match(/event=listening address=127\.0\.0\.1:(\d+)/);
      if (m) { clearTimeout(timer); resolve('http://127.0.0.1:' + m[1]); }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    cleanup.push(() => new Promise((r) => {
      const done = () => { fs.rmSync(dir, { recursive: true, force: true }); r(); };
      if (child.exitCode !== null) return done();
      child.on('exit', done);
      child.kill('SIGTERM');
    }));
  });
}

// One request to a server of the test; resolves with the status and the parsed JSON body.
// A plain object as body goes as a form, a string as JSON.
// Without a body it is a GET.
function request(url, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const form = typeof body === 'object' && body !== null;
    const data = form ? new URLSearchParams(body).toString() : body || '';
    const req = require('http').request(url, { method: body === undefined ? 'GET' : 'POST', headers: Object.assign({
      'Content-Type': form ? 'application/x-www-form-urlencoded' : 'application/json',
      'Content-Length': Buffer.byteLength(data) }, headers) }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => {
        let json = null;
        try { json = JSON.parse(text); } catch (e) { /* not JSON */ }
        resolve({ status: res.statusCode, json, text });
      });
    });
    req.on('error', reject);
    req.end(data);
  });
}

// A player of the stand-in social network with a best score on the back-end, made the way
// a phone makes one: a device login approved, a back-end login with its token, the score.
async function playerWithScore(backend, name, score) {
  const start = await request(backend + '/device/login', { scope: 'public_profile,user_friends' });
  assert.strictEqual(start.status, 200, start.text);
  const ok = await request(backend + '/device/approve', { user_code: start.json.user_code, name,
    password: 'a long secret of ' + name, decision: 'approve', friends: 'granted' });
  assert.strictEqual(ok.status, 200, ok.text);
  const token = await request(backend + '/device/login_status', { code: start.json.code });
  assert.strictEqual(token.status, 200, token.text);
  const login = await request(backend + '/Client/LoginWithFacebook', JSON.stringify({ TitleId: 'TAVO',
    AccessToken: token.json.access_token, CreateAccount: true }));
  assert.strictEqual(login.status, 200, login.text);
  // The game's display name on the back-end is the player's id on the social network.
  const me = await request(backend + '/me?fields=id,name', undefined, { Authorization: 'Bearer ' + token.json.access_token });
  assert.strictEqual(me.status, 200, me.text);
  const auth = { 'X-Authorization': login.json.data.SessionTicket };
  const named = await request(backend + '/Client/UpdateUserTitleDisplayName', JSON.stringify({ DisplayName: me.json.id }), auth);
  assert.strictEqual(named.status, 200, named.text);
  const posted = await request(backend + '/Client/UpdatePlayerStatistics', JSON.stringify({
    Statistics: [{ StatisticName: 'Default', Value: score }] }), auth);
  assert.strictEqual(posted.status, 200, posted.text);
}

// Whether a page may call the back-end: a fetch from the page itself, which the browser
// lets through only when the back-end answers CORS for the page's origin.
function pageReaches(page, backend) {
  return page.eval(`fetch(${JSON.stringify(backend + '/Client/GetLeaderboard')}, { method: 'POST',
      headers: { 'Content-Type': 'application/json' }, body: '{}' })
    .then((r) => 'answered ' + r.status, (e) => 'refused')`);
}

async function shot(page, name) {
  if (process.env.TAVO_WEB_SHOTS) await page.screenshot(path.join(process.env.TAVO_WEB_SHOTS, name + '.png'));
}

const gameTime = (page) => page.eval('Module._tavo_web_game_time()');

// A phone's script for a random match: from the main menu to the match, then a tap on every
// line in reading order, pass after pass (out of turn or on drawn lines a tap is refused),
// and the result screen's scores.
function onlineScript(first) {
  let s = 'expect-scene MainMenu\nwait 1.5\ntap Play\nwait-scene GameSelection 30\nwait 1\ntap Random\n';
  if (first) s += 'wait-scene DelayStartWaitingRoomDemo 30\nwait 0.5\nprint PlayerCount\n';
  s += 'wait-scene Multiplayer 90\nprint OppName\n';
  for (let p = 0; p < 200; ++p) for (const name of LINES) s += 'tap-if ' + name + '\n';
  return s + 'wait-scene GameOver 120\nwait 0.5\nprint YourScore\nprint OppScore\nquit\n';
}

// Taps every line in reading order, pass after pass, until the result screen shows (the
// game refuses taps out of turn and on drawn lines); returns both scores.
async function playByTouch(page, rects, limitMs) {
  let over = false;
  const result = page.waitLine(/^YourScore=(-?\d+)$/, limitMs).then((m) => { over = true; return m; });
  result.catch(() => {});
  // Taps stop as soon as the result screen comes up, so that none lands on its buttons.
  const seen = () => over || page.console.some((l) => l.text === "Engine: screen 'GameOver'");
  const until = Date.now() + limitMs;
  for (let pass = 1; !seen() && Date.now() < until; ++pass) {
    if (process.env.TAVO_WEB_SHOTS) await page.screenshot(process.env.TAVO_WEB_SHOTS + '/pass-' + pass + '.png');
    // One pass: a quick tap on each line, one at a time, looking for the result screen
    // between taps: a tap still on its way when the result screen comes up can land on its
    // Menu button, which lies over the fourth row of lines.
    for (let i = 0; i < LINES.length && !seen(); ++i)
      await page.taps([rects[LINES[i]]]);
    await sleep(100);
  }
  const you = +(await result)[1];
  const opp = +(await page.waitLine(/^OppScore=(-?\d+)$/, 10000))[1];
  return { you, opp };
}

async function linesOf(page, from) {
  const rects = {};
  for (const name of LINES) rects[name] = await page.rectOf(name, 60000, from);
  return rects;
}

// A rectangle is inside the phone's screen and big enough for a finger to find.
function checkRect(name, r) {
  assert(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= 412.5 && r.y + r.h <= 915.5,
    name + ' lies outside the screen: ' + JSON.stringify(r));
}

const tests = {
  // (a) From the main menu to the result screen of an offline match, by touch alone.
  async 'offline-match'(ctx) {
    const page = await ctx.browser.newPage();
    page.name = 'a';
    await page.goto(ctx.url('index.html?scene=MainMenu&seed=7&space=a&wall-clock=1&speed=8&script=tests/offline-touch.tavo'));
    const play = await page.rectOf('Play', 30000);
    checkRect('Play', play);
    await page.touch(play);
    await page.touch(await page.rectOf('Offline', 60000));
    const rects = await linesOf(page);
    Object.entries(rects).forEach(([n, r]) => checkRect(n, r));
    await page.waitLine(/^ScoreP1=0$/, 10000);
    const { you, opp } = await playByTouch(page, rects, 200000);
    assert.strictEqual(you + opp, 26, 'the scores ' + you + ' and ' + opp + ' should add up to 26');
    assert.strictEqual(await page.exitCode(10000), 0);
    assert.deepStrictEqual(page.errors, []);
    return 'scores ' + you + ':' + opp;
  },

  // (b) Two pages of one browser meet on a local tavo-rooms by random matchmaking and play
  // a whole match.
  async 'two-pages'(ctx) {
    const rooms = await startRooms(ctx.roomsBinary, ctx.cleanup);
    const site = await startSite(ctx.siteDir, {
      '/deployment.json': { body: JSON.stringify({ rooms: { address: 'ws://127.0.0.1:' + rooms } }) },
      '/tests/online-first.tavo': { body: onlineScript(true) },
      '/tests/online-second.tavo': { body: onlineScript(false) },
    });
    ctx.cleanup.push(() => new Promise((r) => site.close(r)));
    const base = 'http://127.0.0.1:' + site.address().port + '/index.html?scene=MainMenu&wall-clock=1&speed=4';
    const one = await ctx.browser.newPage();
    one.name = 'one';
    await one.goto(base + '&seed=11&space=one&script=tests/online-first.tavo');
    await one.waitLine(/^PlayerCount=1:2$/, 60000);
    const two = await ctx.browser.newPage();
    two.name = 'two';
    await two.goto(base + '&seed=12&space=two&script=tests/online-second.tavo');
    const limit = 200000;
    const [a, b] = await Promise.all([one, two].map(async (p) => {
      const you = +(await p.waitLine(/^YourScore=(-?\d+)$/, limit))[1];
      const opp = +(await p.waitLine(/^OppScore=(-?\d+)$/, 10000))[1];
      assert.strictEqual(await p.exitCode(10000), 0);
      return { you, opp };
    }));
    assert.strictEqual(a.you, b.opp, 'the first page\'s score is the second\'s opponent score');
    assert.strictEqual(a.opp, b.you, 'the second page\'s score is the first\'s opponent score');
    assert.strictEqual(a.you + a.opp, 26, 'the scores add up to 26');
    return 'scores ' + a.you + ':' + a.opp;
  },

  // (d) After a first visit, with the network switched off (the site's server stopped and
  // the browser offline), the page starts from the service worker's cache and the offline
  // match plays through to its result.
  async 'offline-cache'(ctx) {
    const site = await startSite(ctx.siteDir);
    const origin = 'http://127.0.0.1:' + site.address().port + '/';
    const page = await ctx.browser.newPage();
    page.name = 'd';
    await page.goto(origin + 'index.html?scene=MainMenu&space=d');
    // The first visit installs the service worker, which stores the whole game.
    const cached = await page.eval(`navigator.serviceWorker.ready.then(async () => {
        for (let i = 0; i < 100; ++i) {
          const keys = await caches.keys();
          for (const k of keys) {
            const c = await caches.open(k);
            if (await c.match('tavo.wasm') && await c.match('tavo.data') && await c.match('tavo.js')) return k;
          }
          await new Promise((r) => setTimeout(r, 100));
        }
        return null;
      })`);
    assert(cached, 'the service worker stored the game');
    await new Promise((r) => site.close(r));
    await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    // The script comes with the address itself: nothing of it is on the network.
    const script = fs.readFileSync(path.join(__dirname, 'scripts', 'offline-touch.tavo'), 'utf8');
    const mark = page.console.length;
    await page.goto(origin + 'index.html?scene=MainMenu&seed=5&space=d&wall-clock=1&speed=8&script=' +
      encodeURIComponent('data:text/plain,' + encodeURIComponent(script)));
    // Nothing answers at the site's address any more.
    const refused = await new Promise((r) => require('http').get(origin, () => r(false)).on('error', () => r(true)));
    assert(refused, 'the site is still served');
    await page.touch(await page.rectOf('Play', 30000, mark));
    await page.touch(await page.rectOf('Offline', 60000, mark));
    const rects = {};
    for (const name of LINES) rects[name] = await page.rectOf(name, 60000, mark);
    const { you, opp } = await playByTouch(page, rects, 200000);
    assert.strictEqual(you + opp, 26, 'the scores ' + you + ' and ' + opp + ' should add up to 26');
    assert.strictEqual(await page.exitCode(10000), 0);
    return 'from cache ' + cached + ', scores ' + you + ':' + opp;
  },

  // The canvas drawn only where it changed looks exactly like the whole frame drawn: the
  // page draws every frame it draws in part a second time in full on a canvas aside and
  // compares the two, pixel for pixel, through a match's waiting turn clock, touches, line
  // and box animations and the computer's replies.
  async 'draw-in-part'(ctx) {
    const page = await ctx.browser.newPage();
    page.name = 'p';
    await page.goto(ctx.url('index.html?scene=MainMenu&seed=7&space=p&wall-clock=1&speed=4&script=tests/offline-touch.tavo'));
    await page.eval('TavoWeb.checkParts = true');
    await page.touch(await page.rectOf('Play', 30000));
    await page.touch(await page.rectOf('Offline', 60000));
    const rects = await linesOf(page);
    await sleep(1000);  // the turn clock runs down
    await shot(page, 'draw-in-part-waiting');
    // 12 s of a match by touch (about 50 s of game time): lines, boxes, the computer's
    // replies. Each pass taps every line; the game refuses the drawn ones and those out of turn.
    const until = Date.now() + 12000;
    while (Date.now() < until) {
      for (let i = 0; i < LINES.length && Date.now() < until; i += 6)
        await page.taps(LINES.slice(i, i + 6).map((name) => rects[name]));
      await sleep(100);
    }
    await shot(page, 'draw-in-part-played');
    const c = await page.eval('[TavoWeb.checks, TavoWeb.framesInPart, TavoWeb.framesDrawn]');
    const [checks, inPart, drawn] = c;
    assert(checks.frames >= 50, 'frames drawn in part were compared: ' + JSON.stringify(c));
    assert.strictEqual(checks.differing, 0, 'frames drawn in part differ from the whole frame: ' + JSON.stringify(c));
    return checks.frames + ' frames drawn in part, each equal to the whole frame (' + drawn + ' drawn, ' + inPart +
      ' in part)';
  },

  // The device's back key: the browser's back (history) and Escape; a hidden tab pauses the
  // game (no frames, and the time it was hidden is no game time); Web Audio starts with the
  // first touch, under the browser's own rule that sound needs one.
  async 'back-pause-audio'(ctx) {
    const page = await ctx.browser.newPage();
    page.name = 'e';
    await page.goto(ctx.url('index.html?scene=MainMenu&space=e'));
    await page.screen('MainMenu', 30000);
    await sleep(500);
    assert.strictEqual(await page.eval('TavoWeb.audioCtx'), null, 'no sound before the first touch');
    for (let round = 1; round <= 2; ++round) {
      // Each back is one press: the page keeps a history entry of its own for the next.
      await sleep(500);  // the screen has settled
      let mark = page.console.length;
      await page.eval('history.back()');
      await page.screen('ExitScene', 10000, mark);
      if (round === 1) await shot(page, 'back-exit-screen');
      await sleep(500);
      mark = page.console.length;
      for (const type of ['keyDown', 'keyUp'])
        await page.send('Input.dispatchKeyEvent', { type, key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
      await page.screen('MainMenu', 10000, mark);
    }
    assert.strictEqual(await page.eval('history.state && history.state.tavo'), 'game', 'the page keeps its history entry');
    // Two backs that come before the game's next frame are two presses: the first opens the
    // exit card, the second closes it again.
    await sleep(500);
    const before = page.console.length;
    await page.eval(`(() => {
        for (let i = 0; i < 2; ++i) {
          window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
          window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Escape' }));
        }
      })()`);
    await page.screen('ExitScene', 10000, before);
    await page.screen('MainMenu', 10000, before);
    const screens = page.console.slice(before).map((e) => e.text).filter((t) => t.startsWith('Engine: screen'));
    assert.deepStrictEqual(screens, ["Engine: screen 'ExitScene'", "Engine: screen 'MainMenu'"],
      'two quick backs: the exit card, then the menu again');
    // A finger on the letterbox above the screen, where nothing can be tapped.
    await page.touch({ x: 200, y: 10, w: 1, h: 1 });
    const audio = await page.eval(`new Promise((resolve) => {
        const until = performance.now() + 5000;
        (function look() {
          const c = TavoWeb.audioCtx;
          if ((c && c.state === 'running') || performance.now() > until) resolve(c ? c.state : 'none');
          else setTimeout(look, 50);
        })();
      })`);
    assert.strictEqual(audio, 'running', 'the first touch starts Web Audio');

    // The match's turn clock keeps frames coming while the tab shows.
    await page.goto(ctx.url('index.html?scene=SampleScene&space=e'));
    await page.screen('SampleScene', 30000);
    await sleep(1000);
    const t0 = await gameTime(page);
    await sleep(1000);
    const t1 = await gameTime(page);
    assert(t1 - t0 > 0.5 && t1 - t0 < 1.6, 'game time runs while the tab shows: ' + (t1 - t0));
    // Another tab in front: this one is hidden.
    const { targetId } = await ctx.browser.send('Target.createTarget', { url: 'about:blank', newWindow: false });
    await ctx.browser.send('Target.activateTarget', { targetId });
    await sleep(500);
    assert.strictEqual(await page.eval('document.visibilityState'), 'hidden');
    const hidden = await page.eval('[TavoWeb.framesRun, Module._tavo_web_game_time()]');
    await sleep(3000);
    const still = await page.eval('[TavoWeb.framesRun, Module._tavo_web_game_time(), TavoWeb.audioCtx ? TavoWeb.audioCtx.state : "none"]');
    assert.deepStrictEqual(still.slice(0, 2), hidden, 'no frames and no game time while hidden');
    await ctx.browser.send('Target.closeTarget', { targetId });
    await ctx.browser.send('Target.activateTarget', { targetId: page.targetId });
    await sleep(1000);
    assert.strictEqual(await page.eval('document.visibilityState'), 'visible');
    const t2 = await gameTime(page);
    assert(t2 - hidden[1] > 0.3 && t2 - hidden[1] < 1.6,
      'back in front, the game goes on from where it paused, the 3 s hidden not counted: ' + (t2 - hidden[1]));
    return 'back and Escape twice, audio ' + audio + ' after the touch, paused while hidden (' +
      (still[1] - hidden[1]).toFixed(2) + ' s of game time in 3 s)';
  },

  // A private room between two pages by its code, with the invitation; the quick chat both
  // ways; one page's network cut for a few seconds in the match, after which it gets back
  // into the room; the friend leaves and both see the match end.
  async 'private-room'(ctx) {
    const rooms = await startRooms(ctx.roomsBinary, ctx.cleanup);
    const mounts = { '/deployment.json': { body: JSON.stringify({ rooms: { address: 'ws://127.0.0.1:' + rooms } }) } };
    const site = await startSite(ctx.siteDir, mounts);
    ctx.cleanup.push(() => new Promise((r) => site.close(r)));
    const origin = 'http://127.0.0.1:' + site.address().port;
    const base = origin + '/index.html?scene=MainMenu&wall-clock=1&speed=2';
    const one = await ctx.browser.newPage();
    one.name = 'maker';
    await one.goto(base + '&seed=21&space=maker&script=tests/room-maker.tavo');
    const code = (await one.waitLine(/^RoomCode=(\S+)$/, 60000))[1];
    // A share without a touch: the browser lets nothing onto the clipboard, and the notice
    // says so rather than claim a copy.
    const refused = await one.waitLine(/^ShareNotice=(.*)$/, 10000);
    assert.strictEqual(refused[1], 'Could not copy the invitation');
    // A real touch on Share: copied, and the clipboard holds the invitation with the code.
    const mark = one.console.length;
    await one.touch(await one.rectOf('Share', 10000));
    assert.strictEqual((await one.waitLine(/^ShareNotice=(.*)$/, 10000, mark))[1], 'Invitation copied - paste it to your friend');
    await ctx.browser.send('Browser.grantPermissions', { origin, permissions: ['clipboardReadWrite'] });
    const invitation = await one.eval('navigator.clipboard.readText()');
    assert(invitation.includes(code), 'the invitation on the clipboard holds the code ' + code + ': ' + invitation);
    await shot(one, 'private-room-code');

    // The friend's page reaches the room server through a relay that stands for its network.
    const relay = await startRelay(rooms, ctx.cleanup);
    const friendSite = await startSite(ctx.siteDir, {
      '/deployment.json': { body: JSON.stringify({ rooms: { address: 'ws://127.0.0.1:' + relay.port } }) },
      '/tests/room-friend.tavo': { body: fs.readFileSync(path.join(__dirname, 'scripts', 'room-friend.tavo'), 'utf8')
        .replace('type RoomCodeInput CODE', 'type RoomCodeInput ' + code) } });
    ctx.cleanup.push(() => new Promise((r) => friendSite.close(r)));
    const two = await ctx.browser.newPage();
    two.name = 'friend';
    await two.goto('http://127.0.0.1:' + friendSite.address().port +
      '/index.html?scene=MainMenu&wall-clock=1&speed=2&seed=22&space=friend&script=tests/room-friend.tavo');
    // Each sees the other's chat picture.
    await one.rectOf('ChatBubbleOpp', 90000);
    await two.rectOf('ChatBubbleOpp', 90000);
    await shot(one, 'private-room-chat');
    await two.waitLine(/^OppName=/, 10000);
    // The friend's network goes away for a few seconds: the game notices and gets back in.
    const cut = two.console.length;
    const offline = (on) => two.send('Network.emulateNetworkConditions', { offline: on, latency: 0,
      downloadThroughput: -1, uploadThroughput: -1 });
    await offline(true);
    relay.down(true);
    await two.waitLine(/^rooms: connection lost in room /, 10000, cut, true);
    await sleep(4000);
    await shot(two, 'private-room-offline');
    await shot(one, 'private-room-opponent-away');
    relay.down(false);
    await offline(false);
    await two.waitLine(/^rooms: rejoined room /, 30000, cut, true);
    // The friend leaves: both see the match end, each with its reason.
    const ends = await Promise.all([one, two].map((p) => p.waitLine(/^EndReason=(.*)$/, 90000)));
    await shot(one, 'private-room-result');
    assert.strictEqual(ends[0][1], 'Your opponent left the match.');
    assert.strictEqual(ends[1][1], 'You left the match.');
    for (const p of [one, two]) assert.strictEqual(await p.exitCode(10000), 0);
    return 'room ' + code + ', chat both ways, rejoined after the network came back';
  },

  // The room list: one page makes a room in the lobby, the other finds it there and takes
  // it, and the maker's start takes both to the match.
  async 'lobby'(ctx) {
    const rooms = await startRooms(ctx.roomsBinary, ctx.cleanup);
    const site = await startSite(ctx.siteDir, {
      '/deployment.json': { body: JSON.stringify({ rooms: { address: 'ws://127.0.0.1:' + rooms } }) } });
    ctx.cleanup.push(() => new Promise((r) => site.close(r)));
    const base = 'http://127.0.0.1:' + site.address().port + '/index.html?scene=MainMenu&wall-clock=1&speed=2';
    const one = await ctx.browser.newPage();
    one.name = 'maker';
    await one.goto(base + '&seed=31&space=lobbyone&script=tests/lobby-maker.tavo');
    assert.strictEqual((await one.waitLine(/^PlayerCountText=(.*)$/, 60000))[1], '1');
    const two = await ctx.browser.newPage();
    two.name = 'joiner';
    await two.goto(base + '&seed=32&space=lobbytwo&script=tests/lobby-joiner.tavo');
    assert.strictEqual((await two.waitLine(/^RoomRow0Name=(.*)$/, 60000))[1], 'Duel');
    assert.strictEqual((await two.waitLine(/^RoomRow0Size=(.*)$/, 1000))[1], '1/2');
    const mark = one.console.length;
    assert.strictEqual((await one.waitLine(/^PlayerCountText=(.*)$/, 60000, mark))[1], '2');
    const names = await Promise.all([one, two].map((p) => p.waitLine(/^OppName=(.*)$/, 60000)));
    for (const p of [one, two]) assert.strictEqual(await p.exitCode(10000), 0);
    return 'room Duel listed as 1/2, taken; in the match ' + names[0][1] + ' against ' + names[1][1];
  },

  // The social stand-in's device login from the page against a real tavo-backend, which
  // answers CORS for the page's origin and no other; then the friends' and global boards.
  async 'login-board'(ctx) {
    const mounts = {};
    const site = await startSite(ctx.siteDir, mounts);
    ctx.cleanup.push(() => new Promise((r) => site.close(r)));
    const origin = 'http://127.0.0.1:' + site.address().port;
    const backend = await startBackend(ctx.backendBinary, ctx.cleanup, [origin]);
    mounts['/deployment.json'] = { body: JSON.stringify({ backend: { baseUrl: backend },
      social: { baseUrl: backend, dialogUrl: backend } }) };
    await playerWithScore(backend, 'Bea', 14);
    const page = await ctx.browser.newPage();
    page.name = 'login';
    await page.goto(origin + '/index.html?scene=LoginScene&wall-clock=1&space=login&script=tests/login-board.tavo');
    const code = (await page.waitLine(/^LoginCode=(.+)$/, 60000))[1];
    assert.strictEqual((await page.waitLine(/^LoginAddress=(.*)$/, 1000))[1], backend + '/device');
    await shot(page, 'login-code');
    const ok = await request(backend + '/device/approve', { user_code: code, name: 'Ada', password: 'Ada has a long secret',
      decision: 'approve', friends: 'granted', befriend: '*' });
    assert.strictEqual(ok.status, 200, ok.text);
    assert.strictEqual((await page.waitLine(/^PlayerName=(.*)$/, 60000))[1], 'Ada');
    const friends = [(await page.waitLine(/^RowName_1=(.*)$/, 30000))[1], (await page.waitLine(/^RowScore_1=(.*)$/, 1000))[1]];
    await shot(page, 'login-friends-board');
    const mark = page.console.length;
    const global = [(await page.waitLine(/^RowName_1=(.*)$/, 30000, mark))[1],
      (await page.waitLine(/^RowScore_1=(.*)$/, 1000, mark))[1]];
    assert.deepStrictEqual(friends, ['Bea', '14'], 'the friends board starts with the friend Bea');
    assert.deepStrictEqual(global, ['Bea', '14'], 'the global board starts with Bea');
    assert.strictEqual(await page.exitCode(10000), 0);
    // The back-end answers this page's origin, and no other: a page of another origin is refused.
    assert.match(await pageReaches(page, backend), /^answered /, 'the page of the listed origin reaches the back-end');
    const other = await ctx.browser.newPage();
    await other.goto(ctx.url('index.html?scene=MainMenu&space=other'));
    assert.strictEqual(await pageReaches(other, backend), 'refused', 'a page of another origin may not call the back-end');
    return 'logged in as Ada with code ' + code + '; both boards show Bea 14; another origin refused';
  },

  // A page served over https: a secure context (the service worker installs), and the room
  // server's plain ws:// address is reached over wss, the only kind an https page may open;
  // the room server here speaks wss only.
  async 'secure-page'(ctx) {
    const rooms = await startRooms(ctx.roomsBinary, ctx.cleanup, ctx.tls);
    const site = await startSite(ctx.siteDir, {
      '/deployment.json': { body: JSON.stringify({ rooms: { address: 'ws://127.0.0.1:' + rooms } }) },
      '/tests/secure-search.tavo': { body: 'expect-scene MainMenu\nwait 1\ntap Play\nwait-scene GameSelection 30\n' +
        'wait 1\ntap Random\nwait-scene DelayStartWaitingRoomDemo 30\nwait 0.5\nprint PlayerCount\nquit\n' } }, ctx.tls);
    ctx.cleanup.push(() => new Promise((r) => site.close(r)));
    const page = await ctx.browser.newPage();
    page.name = 'secure';
    await page.goto('https://127.0.0.1:' + site.address().port +
      '/index.html?scene=MainMenu&wall-clock=1&space=secure&script=tests/secure-search.tavo');
    assert.strictEqual(await page.eval('window.isSecureContext'), true);
    assert.strictEqual((await page.waitLine(/^PlayerCount=(.*)$/, 60000))[1], '1:2', 'searching on the wss room server');
    await page.waitLine(/^rooms: connected to region local$/, 1000, 0, true);
    const worker = await page.eval(`Promise.race([navigator.serviceWorker.ready.then(() => 'ready'),
      new Promise((r) => setTimeout(() => r('none'), 10000))])`);
    assert.strictEqual(worker, 'ready', 'the service worker installs on the https page');
    assert.strictEqual(await page.exitCode(10000), 0);
    return 'https page, wss to tavo-rooms, service worker ' + worker;
  },

  // (c) A reload in the middle of a match keeps what the player chose.
  async 'reload-settings'(ctx) {
    const page = await ctx.browser.newPage();
    page.name = 'c';
    await page.goto(ctx.url('index.html?scene=MainMenu&seed=3&space=c&wall-clock=1&script=tests/settings-reload.tavo'));
    await page.rectOf('SoundOff', 30000);
    await page.touch(await page.rectOf('Sound', 30000));
    await page.touch(await page.rectOf('Play', 30000));
    await page.touch(await page.rectOf('LevelHard', 60000));
    await page.touch(await page.rectOf('Offline', 60000));
    await page.touch(await page.rectOf('LineH_0_0', 60000));
    await page.waitLine(/^ScoreP1=/, 30000);
    const stored = () => page.eval(`(function () { var o = {}; for (var i = 0; i < localStorage.length; ++i) {
        var k = localStorage.key(i); if (k.indexOf('tavo/c/') === 0) o[k] = localStorage.getItem(k); } return o; })()`);
    const before = await stored();
    assert.strictEqual(before['tavo/c/Sound'], 'i:1', 'the sound switch was stored: ' + JSON.stringify(before));
    assert.strictEqual(before['tavo/c/ComputerLevel'], 's:Hard', 'the level was stored: ' + JSON.stringify(before));
    // The reload cuts the match short; the reloaded page has every setting.
    await page.reload();
    await page.rectOf('Sound', 30000, 0);
    const after = await stored();
    assert.deepStrictEqual(after, before, 'the settings survive the reload');
    // And the game reads them back: the menu shows the sound on.
    const mark = page.console.length;
    await page.goto(ctx.url('index.html?scene=MainMenu&space=c&script=tests/settings-check.tavo'));
    await page.rectOf('SoundOn', 30000, mark);
    assert.strictEqual(await page.exitCode(10000), 0);
    return Object.keys(after).length + ' settings kept';
  },
};

// Tests that need a browser started in a way of their own (and what it needs first).
const launchOptions = {
  'back-pause-audio': async () => ({ gestureForAudio: true }),
  'secure-page': async (ctx) => {
    ctx.tls = makeCertificate(ctx.cleanup);
    return { extraArgs: ['--ignore-certificate-errors-spki-list=' + ctx.tls.spki] };
  },
};

async function main() {
  const [siteDir, roomsBinary, ...names] = process.argv.slice(2);
  if (!siteDir || !fs.existsSync(path.join(siteDir, 'tavo.wasm'))) {
    console.error('usage: node tests/browser/run.js SITE_DIR ROOMS_BINARY [TEST...] (build the site first)');
    process.exit(2);
  }
  const chosen = names.length ? names : Object.keys(tests);
  // The back-end is the desktop build's, beside the room server.
  const backendBinary = process.env.TAVO_BACKEND ||
    path.join(path.dirname(roomsBinary), '..', 'backend', 'tavo-backend');
  const server = await startSite(siteDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  let failed = 0;
  for (const name of chosen) {
    if (!tests[name]) { console.error('no test named ' + name); failed++; continue; }
    const began = Date.now();
    const ctx = { url: (p) => base + p, roomsBinary, backendBinary, siteDir, cleanup: [] };
    const browser = await Browser.launch(launchOptions[name] ? await launchOptions[name](ctx) : {});
    ctx.browser = browser;
    const pages = [];
    const open = browser.newPage.bind(browser);
    browser.newPage = async (o) => { const p = await open(o); pages.push(p); return p; };
    let timer;
    try {
      // Every test ends within four minutes; a stuck one fails with what its pages showed.
      const note = await Promise.race([tests[name](ctx), new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('the test took more than 240 s')), 240000);
      })]);
      console.log('ok   ' + name + ' (' + ((Date.now() - began) / 1000).toFixed(1) + ' s)' + (note ? ': ' + note : ''));
    } catch (e) {
      failed++;
      console.log('FAIL ' + name + ': ' + (e && e.stack ? e.stack : e));
      // What each page showed and said last.
      for (const [i, p] of pages.entries()) {
        console.log('  page ' + (p.name || i) + ', last console lines:\n' +
          p.console.slice(-20).map((l) => '    ' + l.type + ': ' + l.text).join('\n'));
        const shot = path.join(require('os').tmpdir(), 'tavo-web-' + name + '-' + (p.name || i) + '.png');
        try { await p.screenshot(shot); console.log('  its screen: ' + shot); } catch (x) {}
      }
    } finally {
      clearTimeout(timer);
      await browser.close();
      for (const c of ctx.cleanup) await c();
    }
  }
  server.close();
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
