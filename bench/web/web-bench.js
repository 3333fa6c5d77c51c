// Figures of the browser build, measured in Debian's headless chromium on the test phone's
// screen (412×915 at 2.625, touch), the site served from loopback:
//   node bench/web/web-bench.js [--only download,launch,cpu,logic] SITE_DIR [DESKTOP_TAVO]
// - the download: every file of the site, raw, gzip -9 and brotli;
// - launch to the first frame (navigation start to the first drawn frame), the browser's
//   cache and service worker bypassed, with and without 4× CPU throttling, 5 runs each;
// - the page's CPU (the renderer's main thread, Performance.getMetrics TaskDuration, and
//   all of the browser's processes from /proc) over 10 s of a still main menu and of a
//   match waiting for the player's tap, with the frames run, drawn and drawn in part;
// - frame logic: 3,600 frames (40 s of game time) of the match screen while the computer
//   thinks, run as fast as the page can, against the desktop's headless run of the same.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../../tests/browser/browser.js');
const { serve } = require('../../platform/browser/serve.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Processor seconds (user and system) of a process and all its descendants, from /proc.
function processorSeconds(root) {
  const parent = new Map(), used = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + d + '/stat', 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(+d, +f[1]);
      used.set(+d, (+f[11] + +f[12]) / 100);
    } catch (e) { /* ended meanwhile */ }
  }
  let total = 0;
  for (const [pid, t] of used) {
    for (let p = pid; p; p = parent.get(p)) if (p === root) { total += t; break; }
  }
  return total;
}
const median = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const kb = (n) => (n / 1024).toFixed(0) + ' KiB';

async function main() {
  const args = process.argv.slice(2);
  const only = args.includes('--only') ? args.splice(args.indexOf('--only'), 2)[1] : '';
  const [siteDir, desktop] = args;
  const want = (part) => !only || only.split(',').includes(part);
  if (!siteDir) { console.error('usage: node bench/web/web-bench.js [--only download,launch,cpu,logic] SITE_DIR [DESKTOP_TAVO]'); process.exit(2); }

  if (want('download')) {
    console.log('## Download');
    let raw = 0, gz = 0, br = 0;
    const rows = [];
    for (const f of fs.readdirSync(siteDir).sort()) {
      const data = fs.readFileSync(path.join(siteDir, f));
      const g = zlib.gzipSync(data, { level: 9 }).length;
      const b = zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
      raw += data.length; gz += g; br += b;
      rows.push('| ' + f + ' | ' + kb(data.length) + ' | ' + kb(g) + ' | ' + kb(b) + ' |');
    }
    console.log('| file | raw | gzip -9 | brotli |\n|---|---|---|---|\n' + rows.join('\n'));
    console.log('| **all** | ' + kb(raw) + ' | ' + kb(gz) + ' | ' + kb(br) + ' |\n');
  }

  const script = 'expect-scene SampleScene\nwait 2\nprint ScoreP1\nwait 40\nprint OppName\nquit\n';
  const server = await new Promise((r) => serve(siteDir, '127.0.0.1', 0, r, { '/bench/frames.tavo': { body: script } }));
  const origin = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await Browser.launch();
  try {
    if (want('launch')) console.log('## Launch to the first frame');
    for (const rate of want('launch') ? [1, 4] : []) {
      const times = [];
      for (let i = 0; i < 5; ++i) {
        const page = await browser.newPage();
        await page.send('Network.setCacheDisabled', { cacheDisabled: true });
        await page.send('Network.setBypassServiceWorker', { bypass: true });
        await page.send('Emulation.setCPUThrottlingRate', { rate });
        await page.goto(origin + 'index.html?scene=MainMenu&space=bench' + i);
        for (let t = 0; t < 200; ++t) {
          const v = await page.eval('window.tavoFirstFrame');
          if (v) { times.push(v); break; }
          await sleep(50);
        }
        await page.close();
      }
      console.log('- CPU ×' + rate + ': median ' + median(times).toFixed(0) + ' ms (runs: ' +
        times.map((t) => t.toFixed(0)).join(', ') + ' ms)');
    }

    if (want('cpu')) console.log('\n## CPU of a still page');
    for (const [what, scene] of !want('cpu') ? [] : [['still main menu', 'MainMenu'], ['match waiting for a tap', 'SampleScene']]) {
      // A browser of its own: one that has just opened and closed pages is still busy
      // with them for a while, which would count here.
      const alone = await Browser.launch();
      const page = await alone.newPage();
      await page.send('Performance.enable', { timeDomain: 'timeTicks' });
      await page.goto(origin + 'index.html?scene=' + scene + '&space=cpu');
      await sleep(3000);
      const metric = async () => {
        const m = (await page.send('Performance.getMetrics')).metrics;
        const get = (n) => m.find((x) => x.name === n).value;
        return { task: get('TaskDuration'), at: get('Timestamp') };
      };
      const counters = '[TavoWeb.framesRun, TavoWeb.framesDrawn, TavoWeb.framesInPart, TavoWeb.pixelsDrawn]';
      const a = await metric();
      const pa = processorSeconds(alone.child.pid);
      const fa = await page.eval(counters);
      await sleep(10000);
      const b = await metric();
      const pb = processorSeconds(alone.child.pid);
      const fb = await page.eval(counters);
      const wall = b.at - a.at;
      console.log('- ' + what + ': ' + (100 * (b.task - a.task) / wall).toFixed(2) + ' % of a core on the page\'s main thread, ' +
        (100 * (pb - pa) / wall).toFixed(1) + ' % for all of the browser\'s processes; ' +
        ((fb[0] - fa[0]) / wall).toFixed(1) + ' frames run and ' + ((fb[1] - fa[1]) / wall).toFixed(1) + ' drawn a second, ' +
        ((fb[2] - fa[2]) / wall).toFixed(1) + ' of them in part; ' + ((fb[3] - fa[3]) / wall / 1e3).toFixed(0) +
        ' thousand canvas pixels drawn a second');
      await alone.close();
    }

    if (!want('logic')) return;
    console.log('\n## Frame logic');
    const page = await browser.newPage();
    const stamp = (re) => new Promise((resolve) => {
      const off = browser.on((msg) => {
        if (msg.sessionId === page.sessionId && msg.method === 'Runtime.consoleAPICalled' &&
            re.test(msg.params.args.map((x) => String(x.value)).join(' '))) { off(); resolve(msg.params.timestamp); }
      });
    });
    const t0 = stamp(/^ScoreP1=/), t1 = stamp(/^OppName=/);
    await page.goto(origin + 'index.html?scene=SampleScene&seed=1&space=frames&script=bench/frames.tavo');
    const ms = (await t1) - (await t0);
    console.log('- browser: 2400 frames in ' + ms.toFixed(0) + ' ms, ' + (1000 * ms / 2400).toFixed(1) + ' µs a frame' +
      ' (with a drawn frame every 100 ms)');
    await page.close();
    if (desktop) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-bench-'));
      const file = path.join(dir, 'frames.tavo');
      fs.writeFileSync(file, 'expect-scene SampleScene\nwait 2\nquit\n');
      const t = (s) => { const b = process.hrtime.bigint(); execFileSync(desktop, ['--headless', '--seed', '1', '--scene', 'SampleScene', '--data-dir', dir, '--script', s], { stdio: 'ignore' }); return Number(process.hrtime.bigint() - b) / 1e6; };
      const short = median([t(file), t(file), t(file)]);
      fs.writeFileSync(file, script.replace('print ScoreP1\n', '').replace('print OppName\n', ''));
      const long = median([t(file), t(file), t(file)]);
      console.log('- desktop headless: 2400 frames in ' + (long - short).toFixed(0) + ' ms, ' +
        (1000 * (long - short) / 2400).toFixed(1) + ' µs a frame');
      fs.rmSync(dir, { recursive: true, force: true });
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
