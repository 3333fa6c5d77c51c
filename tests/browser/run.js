// The browser tests: the game's site in Debian's headless chromium, on a phone's screen
// (412×915 CSS pixels, device pixel ratio 2.625, touch), driven by real touch events.
//   node tests/browser/run.js SITE_DIR ROOMS_BINARY [TEST...]
// Tests: offline-match, two-pages, reload-settings, offline-cache (default: all of them).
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

// Starts a static server on a free loopback port; mounts /tests/ on the test scripts, and
// answers the addresses in fixed (as { '/x.json': { body } }) with their bodies.
function startSite(siteDir, fixed = {}) {
  return new Promise((resolve, reject) => {
    const server = serve(siteDir, '127.0.0.1', 0, (s) => resolve(s),
      Object.assign({ '/tests/': path.join(__dirname, 'scripts') }, fixed));
    server.on('error', reject);
  });
}

// A tavo-rooms of the test's own on a free loopback port; resolves with its port.
function startRooms(binary, cleanup) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['--listen', '127.0.0.1:0', '--region', 'local', '--log-level', 'info'],
      { stdio: ['ignore', 'pipe', 'pipe'] });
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
    // One pass: a quick tap on each line, a few at a time sent in a row (the browser keeps
    // their order).
    for (let i = 0; i < LINES.length && !seen(); i += 6)
      await page.taps(LINES.slice(i, i + 6).map((name) => rects[name]));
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

async function main() {
  const [siteDir, roomsBinary, ...names] = process.argv.slice(2);
  if (!siteDir || !fs.existsSync(path.join(siteDir, 'tavo.wasm'))) {
    console.error('usage: node tests/browser/run.js SITE_DIR ROOMS_BINARY [TEST...] (build the site first)');
    process.exit(2);
  }
  const chosen = names.length ? names : Object.keys(tests);
  const server = await startSite(siteDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  let failed = 0;
  for (const name of chosen) {
    if (!tests[name]) { console.error('no test named ' + name); failed++; continue; }
    const began = Date.now();
    const browser = await Browser.launch();
    const ctx = { browser, url: (p) => base + p, roomsBinary, siteDir, cleanup: [] };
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
