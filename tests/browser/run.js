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

// Starts a static server on a free loopback port; mounts /tests/ on the test scripts.
function startSite(siteDir, extraFiles = {}) {
  return new Promise((resolve, reject) => {
    const server = serve(siteDir, '127.0.0.1', 0, (s) => resolve(s), { '/tests/': path.join(__dirname, 'scripts') });
    server.on('error', reject);
  });
}

// Taps every line in reading order, pass after pass, until the result screen shows (the
// game refuses taps out of turn and on drawn lines); returns both scores.
async function playByTouch(page, rects, limitMs) {
  let over = false;
  const result = page.waitLine(/^YourScore=(-?\d+)$/, limitMs).then((m) => { over = true; return m; });
  result.catch(() => {});
  const until = Date.now() + limitMs;
  for (let pass = 1; !over && Date.now() < until; ++pass) {
    if (process.env.TAVO_WEB_SHOTS) await page.screenshot(process.env.TAVO_WEB_SHOTS + '/pass-' + pass + '.png');
    // One pass: a quick tap on each line, sent in a row (the browser keeps their order).
    await page.taps(LINES.map((name) => rects[name]));
    await sleep(300);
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
    const { you, opp } = await playByTouch(page, rects, 600000);
    assert.strictEqual(you + opp, 26, 'the scores ' + you + ' and ' + opp + ' should add up to 26');
    assert.strictEqual(await page.exitCode(10000), 0);
    assert.deepStrictEqual(page.errors, []);
    return 'scores ' + you + ':' + opp;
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
    const ctx = { browser, url: (p) => base + p, roomsBinary, siteDir };
    try {
      const note = await tests[name](ctx);
      console.log('ok   ' + name + ' (' + ((Date.now() - began) / 1000).toFixed(1) + ' s)' + (note ? ': ' + note : ''));
    } catch (e) {
      failed++;
      console.log('FAIL ' + name + ': ' + (e && e.stack ? e.stack : e));
    } finally {
      await browser.close();
      for (const c of ctx.cleanup || []) await c();
    }
  }
  server.close();
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
