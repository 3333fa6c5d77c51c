// A small DevTools-protocol driver for Debian's chromium, over --remote-debugging-pipe (no
// npm packages needed): start a headless browser, open phone-sized pages, touch them with
// real touch events, read their console.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The phone of the tests: 412×915 CSS pixels at a device pixel ratio of 2.625, with touch.
const PHONE = { width: 412, height: 915, deviceScaleFactor: 2.625, mobile: true };

class Browser {
  // options.gestureForAudio: the browser's own rule that sound needs a first touch (the
  // default here lets pages play sound without one); options.extraArgs: more switches.
  static async launch(options = {}) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavo-chromium-'));
    const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-features=Translate,MediaRouter', '--mute-audio',
      '--autoplay-policy=' + (options.gestureForAudio ? 'user-gesture-required' : 'no-user-gesture-required'),
      '--user-data-dir=' + dir, '--remote-debugging-pipe'].concat(options.extraArgs || [], ['about:blank']);
    // Chromium's sandbox cannot start as root (containers, CI); everyone else keeps it.
    if (typeof process.getuid === 'function' && process.getuid() === 0) args.unshift('--no-sandbox');
    const exe = process.env.CHROMIUM || 'chromium';
    const child = spawn(exe, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
    const b = new Browser(child, dir);
    b.stderr = () => stderr;
    await b.send('Target.setDiscoverTargets', { discover: true });
    return b;
  }

  constructor(child, dir) {
    this.child = child;
    this.dir = dir;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.out = child.stdio[3];
    let buf = Buffer.alloc(0);
    child.stdio[4].on('data', (d) => {
      buf = Buffer.concat([buf, d]);
      let i;
      while ((i = buf.indexOf(0)) >= 0) {
        const msg = JSON.parse(buf.subarray(0, i).toString('utf8'));
        buf = buf.subarray(i + 1);
        this.dispatch(msg);
      }
    });
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.on('exit', () => {
      for (const [, w] of this.waiting) w.reject(new Error('chromium ended: ' + this.stderr()));
      this.waiting.clear();
    });
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const w = this.waiting.get(msg.id);
      if (!w) return;
      this.waiting.delete(msg.id);
      if (msg.error) w.reject(new Error(w.method + ': ' + msg.error.message));
      else w.resolve(msg.result);
      return;
    }
    for (const l of this.listeners.slice()) l(msg);
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, method });
      this.out.write(JSON.stringify(msg) + '\0');
    });
  }

  on(fn) { this.listeners.push(fn); return () => { this.listeners = this.listeners.filter((l) => l !== fn); }; }

  // A new tab with the phone's screen and touch; its console lines are collected.
  async newPage(options = {}) {
    // Each page in a window of its own, so that every page is visible and runs at full pace.
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', newWindow: true });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.init(options.viewport || PHONE);
    return page;
  }

  async close() {
    try { await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]); } catch (e) {}
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // The browser's helper processes may still be writing their last files for a moment.
    for (let i = 0; ; ++i) {
      try { fs.rmSync(this.dir, { recursive: true, force: true }); break; } catch (e) {
        if (i >= 20) { console.error('cannot remove ' + this.dir + ': ' + e.message); break; }
        await new Promise((r) => setTimeout(r, 250));
      }
    }
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];   // {type, text}
    this.errors = [];
    this.lineWaiters = [];
    browser.on((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
        const entry = { type: msg.params.type, text };
        this.console.push(entry);
        if (process.env.TAVO_WEB_VERBOSE) console.error('  [' + (this.name || 'page') + ' ' + entry.type + '] ' + text);
        for (const w of this.lineWaiters.slice()) w(entry);
      } else if (msg.method === 'Runtime.exceptionThrown') {
        this.errors.push(msg.params.exceptionDetails.exception
          ? msg.params.exceptionDetails.exception.description : msg.params.exceptionDetails.text);
      }
    });
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  async init(viewport) {
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Network.enable');
    await this.send('Emulation.setDeviceMetricsOverride', viewport);
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  async goto(url) {
    const loaded = this.event('Page.loadEventFired', 60000);
    await this.send('Page.navigate', { url });
    await loaded;
  }

  async reload() {
    const loaded = this.event('Page.loadEventFired', 60000);
    await this.send('Page.reload', {});
    await loaded;
  }

  event(method, timeoutMs) {
    return new Promise((resolve, reject) => {
      const t = setTimeout(() => { off(); reject(new Error('no ' + method + ' within ' + timeoutMs + ' ms')); }, timeoutMs);
      const off = this.browser.on((msg) => {
        if (msg.sessionId === this.sessionId && msg.method === method) { clearTimeout(t); off(); resolve(msg.params); }
      });
    });
  }

  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception
      ? r.exceptionDetails.exception.description : r.exceptionDetails.text));
    return r.result.value;
  }

  // Waits for a console.log line matching re (lines already seen count); returns the match.
  // With anyType, lines of the log (console.info, console.error) count too.
  waitLine(re, timeoutMs, from = 0, anyType = false) {
    const fits = (e) => (anyType || e.type === 'log') && e.text.match(re);
    for (let i = from; i < this.console.length; ++i) {
      const m = fits(this.console[i]);
      if (m) return Promise.resolve(m);
    }
    return new Promise((resolve, reject) => {
      const w = (e) => {
        const m = fits(e);
        if (m) { clearTimeout(t); this.lineWaiters = this.lineWaiters.filter((x) => x !== w); resolve(m); }
      };
      const t = setTimeout(() => {
        this.lineWaiters = this.lineWaiters.filter((x) => x !== w);
        reject(new Error('no console line matching ' + re + ' within ' + timeoutMs + ' ms; last lines:\n' +
          this.console.slice(-15).map((e) => '  ' + e.type + ': ' + e.text).join('\n')));
      }, timeoutMs);
      this.lineWaiters.push(w);
    });
  }

  // Where a control is, from a line "NAME=x,y,w,h" that the page's script printed.
  async rectOf(name, timeoutMs, from = 0) {
    const esc = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const m = await this.waitLine(new RegExp('^' + esc + '=([-\\d.]+),([-\\d.]+),([-\\d.]+),([-\\d.]+)$'), timeoutMs, from);
    return { x: +m[1], y: +m[2], w: +m[3], h: +m[4] };
  }

  // A finger on the middle of a rectangle, and off again: real touch events.
  async touch(rect, holdMs = 40) {
    const x = rect.x + rect.w / 2, y = rect.y + rect.h / 2;
    const point = { x, y, radiusX: 4, radiusY: 4, force: 1, id: 1 };
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    if (holdMs > 0) await new Promise((r) => setTimeout(r, holdMs));
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // Quick taps on the middles of many rectangles, one after the other, sent without
  // waiting for each (the browser keeps their order); resolves once all were delivered.
  taps(rects) {
    const sent = [];
    for (const rect of rects) {
      const point = { x: rect.x + rect.w / 2, y: rect.y + rect.h / 2, radiusX: 4, radiusY: 4, force: 1, id: 1 };
      sent.push(this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] }));
      sent.push(this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }));
    }
    return Promise.all(sent);
  }

  // Waits for the game's log line of a new screen.
  screen(name, timeoutMs, from = 0) {
    return this.waitLine(new RegExp("^Engine: screen '" + name + "'$"), timeoutMs, from, true);
  }

  async exitCode(timeoutMs) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.eval('window.tavoExit');
      if (v !== undefined && v !== null) return v;
      if (Date.now() > until) throw new Error('the page did not end within ' + timeoutMs + ' ms; last lines:\n' +
        this.console.slice(-15).map((e) => '  ' + e.type + ': ' + e.text).join('\n'));
      await new Promise((r) => setTimeout(r, 200));
    }
  }

  async screenshot(file) {
    const r = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(r.data, 'base64'));
  }

  async close() { await this.browser.send('Target.closeTarget', { targetId: this.targetId }); }
}

module.exports = { Browser, Page, PHONE };
