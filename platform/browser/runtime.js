// The page's side of the browser back-ends (platform/browser/*.cpp call into it through
// EM_JS): the canvas and its pictures, pointer and key input, Web Audio, the settings in
// localStorage, fetch and WebSocket. Prepended to the generated loader (--pre-js).
var TavoWeb = {
  canvas: null,
  ctx: null,
  dpr: 1,
  images: new Map(),      // picture id -> ImageBitmap or canvas
  decoding: new Set(),    // picture ids whose bitmap is on its way
  tinted: new Map(),      // "id:rgba" -> tinted canvas
  timer: 0,
  timerAt: Infinity,
  rafPending: false,
  fontFamily: ['TavoRegular', 'TavoBold'],
  textInput: null,
  audioCtx: null,
  clips: new Map(),       // clip name -> {buffer, failed, waiting: [source ids]}
  sources: new Map(),     // source id -> {node, gain, playing}
  fetches: new Map(),     // request id -> {done, status, error, type, body}
  sockets: new Map(),     // connection id -> {ws, state, incoming: [], code, message}
  nextId: 1,
  framesRun: 0,          // animation frames the game ran, and of those drawn (for benchmarks)
  framesDrawn: 0,
  framesInPart: 0,       // drawn frames that drew only the parts that changed
  framesInPartDrawn: 0,  // the parts they drew
  pixelsDrawn: 0,        // canvas pixels drawn, whole frames and parts
  checkParts: false,     // tests: compare every frame drawn in part with the whole frame
  checks: { frames: 0, differing: 0, worstPixels: 0, worstDelta: 0 },
  verifying: false,

  wake: function () { TavoWeb.requestFrame(0); },
  // The next frame: at the next animation frame, or after delay ms and then at the next
  // animation frame. An earlier request wins over a later one.
  requestFrame: function (delay) {
    if (delay > 0) {
      var at = performance.now() + delay;
      if (TavoWeb.rafPending || at >= TavoWeb.timerAt) return;
      if (TavoWeb.timer) clearTimeout(TavoWeb.timer);
      TavoWeb.timerAt = at;
      TavoWeb.timer = setTimeout(function () {
        TavoWeb.timer = 0; TavoWeb.timerAt = Infinity; TavoWeb.requestFrame(0);
      }, delay);
      return;
    }
    if (TavoWeb.rafPending) return;
    if (TavoWeb.timer) { clearTimeout(TavoWeb.timer); TavoWeb.timer = 0; TavoWeb.timerAt = Infinity; }
    TavoWeb.rafPending = true;
    requestAnimationFrame(function (t) {
      TavoWeb.rafPending = false; TavoWeb.framesRun++; TavoWeb.frameAt = performance.now(); Module._tavo_web_frame(t, 0);
    });
  },
  frameAt: -Infinity,     // when the last frame started
  // After a frame that drew nothing, the next one 1/60 s after its start, from a timer: the
  // page's picture did not change, so no animation frame (and no work of the browser's
  // compositor) is needed for it. A frame that draws goes back to animation frames. A hidden tab waits
  // for an animation frame, which it does not get: it stays paused.
  requestTick: function () {
    if (document.hidden) { TavoWeb.requestFrame(0); return; }
    var now = performance.now(), at = Math.max(now + 1, TavoWeb.frameAt + 1000 / 60);
    if (TavoWeb.rafPending || at >= TavoWeb.timerAt) return;
    if (TavoWeb.timer) clearTimeout(TavoWeb.timer);
    TavoWeb.timerAt = at;
    TavoWeb.timer = setTimeout(function () {
      TavoWeb.timer = 0; TavoWeb.timerAt = Infinity;
      if (document.hidden) { TavoWeb.requestFrame(0); return; }
      TavoWeb.framesRun++;
      TavoWeb.frameAt = performance.now();
      Module._tavo_web_frame(TavoWeb.frameAt, 1);
    }, at - now);
  },

  // The canvas fills the page; its pixels are the page's CSS pixels times the device ratio.
  fitCanvas: function () {
    var c = TavoWeb.canvas;
    TavoWeb.dpr = window.devicePixelRatio || 1;
    var r = c.getBoundingClientRect();
    var w = Math.max(1, Math.round(r.width * TavoWeb.dpr)), h = Math.max(1, Math.round(r.height * TavoWeb.dpr));
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
  },
  canvasPoint: function (e) {
    var r = TavoWeb.canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * TavoWeb.dpr, (e.clientY - r.top) * TavoWeb.dpr];
  },
  setup: function () {
    var c = document.getElementById('tavo-canvas');
    TavoWeb.canvas = c;
    TavoWeb.ctx = c.getContext('2d', { alpha: false });
    TavoWeb.fitCanvas();
    var resized = function () { TavoWeb.fitCanvas(); Module._tavo_web_resize(); TavoWeb.wake(); };
    window.addEventListener('resize', resized);
    window.addEventListener('orientationchange', resized);
    var down = new Set();
    var pointer = function (kind) {
      return function (e) {
        e.preventDefault();
        TavoWeb.unlockAudio();
        if (kind === 0) { down.add(e.pointerId); try { c.setPointerCapture(e.pointerId); } catch (x) {} }
        if (kind === 1 && !down.has(e.pointerId) && e.pointerType !== 'mouse') return;
        if (kind === 2) { if (!down.has(e.pointerId)) return; down.delete(e.pointerId); }
        var p = TavoWeb.canvasPoint(e);
        Module._tavo_web_pointer(kind, p[0], p[1]);
        TavoWeb.wake();
      };
    };
    c.addEventListener('pointerdown', pointer(0));
    c.addEventListener('pointermove', pointer(1));
    c.addEventListener('pointerup', pointer(2));
    c.addEventListener('pointercancel', pointer(2));
    c.addEventListener('wheel', function (e) {
      e.preventDefault();
      var p = TavoWeb.canvasPoint(e);
      Module._tavo_web_wheel(p[0], p[1], -e.deltaY / 100);
      TavoWeb.wake();
    }, { passive: false });
    // No scroll, pinch or double-tap zoom over the game.
    ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'].forEach(function (n) {
      c.addEventListener(n, function (e) { e.preventDefault(); }, { passive: false });
    });
    c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    var keys = { ArrowLeft: 1, ArrowRight: 2, ArrowUp: 3, ArrowDown: 4, Enter: 5, ' ': 6, Escape: 7, Backspace: 8 };
    window.addEventListener('keydown', function (e) {
      var k = keys[e.key];
      if (!k) return;
      if (e.target === TavoWeb.textInput && k !== 5 && k !== 7 && k !== 8) return;
      e.preventDefault();
      // A held Escape repeats; the back key is one press however long it is held.
      if (k === 7 && e.repeat) return;
      Module._tavo_web_key(k, 1);
      TavoWeb.wake();
    });
    window.addEventListener('keyup', function (e) {
      if (e.key === 'Escape') { Module._tavo_web_key(7, 0); TavoWeb.wake(); }
    });
    // The device back key is the browser's back: each step back is one press, and the page
    // keeps a history entry of its own so that the next back is seen too.
    if (!history.state || !history.state.tavo) history.replaceState({ tavo: 'base' }, '');
    history.pushState({ tavo: 'game' }, '');
    window.addEventListener('popstate', function () {
      history.pushState({ tavo: 'game' }, '');
      Module._tavo_web_key(9, 1);
      TavoWeb.wake();
    });
    document.addEventListener('visibilitychange', function () {
      if (TavoWeb.audioCtx) { if (document.hidden) TavoWeb.audioCtx.suspend(); else TavoWeb.audioCtx.resume(); }
      Module._tavo_web_visible(document.hidden ? 0 : 1);
      // The game draws only what changed on a canvas that keeps its picture; a browser may
      // have let a hidden page's canvas go, so the first frame back draws it all.
      if (!document.hidden) Module._tavo_web_resize();
      TavoWeb.wake();
    });
    // A canvas whose context was lost (a phone's graphics reset) comes back blank.
    c.addEventListener('contextrestored', function () { Module._tavo_web_resize(); TavoWeb.wake(); });
    // The phone's keyboard for the game's text fields.
    var t = document.createElement('input');
    t.type = 'text';
    t.autocomplete = 'off';
    t.setAttribute('aria-hidden', 'true');
    t.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;font-size:16px';
    document.body.appendChild(t);
    t.addEventListener('input', function () {
      if (t.value) { Module.ccall('tavo_web_text', null, ['string'], [t.value]); t.value = ''; TavoWeb.wake(); }
    });
    TavoWeb.textInput = t;
  },
  setTextInput: function (on) {
    var t = TavoWeb.textInput;
    TavoWeb.textInputOn = !!on;
    if (!t) return;
    if (on) t.focus({ preventScroll: true }); else t.blur();
  },
  loadFont: function (bold, path) {
    try {
      var bytes = FS.readFile(path);
      var face = new FontFace(TavoWeb.fontFamily[bold], bytes);
      document.fonts.add(face);
      face.load().then(function () { Module._tavo_web_resize(); TavoWeb.wake(); },
                       function (e) { console.error('tavo: cannot load the font ' + path + ': ' + e); });
    } catch (e) {
      console.error('tavo: cannot read the font ' + path + ': ' + e);
    }
  },

  // Pictures: the browser decodes the file's bytes, at the size the screen draws them.
  decodePicture: function (id, bytes, w, h) {
    TavoWeb.decoding.add(id);
    var blob = new Blob([bytes]);
    var opts = w > 0 ? { resizeWidth: w, resizeHeight: h, resizeQuality: 'high' } : {};
    createImageBitmap(blob, opts).then(function (bmp) {
      TavoWeb.decoding.delete(id);
      TavoWeb.images.set(id, bmp);
      Module._tavo_web_resize();
      TavoWeb.wake();
    }, function (e) {
      TavoWeb.decoding.delete(id);
      console.error('tavo: the browser cannot decode picture ' + id + ': ' + e);
    });
  },
  uploadPixels: function (id, ptr, w, h) {
    var c = document.createElement('canvas');
    c.width = w; c.height = h;
    var data = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(ptr, ptr + w * h * 4)), w, h);
    c.getContext('2d').putImageData(data, 0, 0);
    TavoWeb.images.set(id, c);
  },
  tintedImage: function (id, img, r, g, b) {
    var key = id + ':' + r + ',' + g + ',' + b;
    var t = TavoWeb.tinted.get(key);
    if (t) return t;
    t = document.createElement('canvas');
    t.width = img.width; t.height = img.height;
    var x = t.getContext('2d');
    x.drawImage(img, 0, 0);
    x.globalCompositeOperation = 'multiply';
    x.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    x.fillRect(0, 0, t.width, t.height);
    x.globalCompositeOperation = 'destination-in';
    x.drawImage(img, 0, 0);
    if (TavoWeb.tinted.size > 512) TavoWeb.tinted.clear();
    TavoWeb.tinted.set(key, t);
    return t;
  },
  // How a text lies in its box: its lines, their height, the shrink that fits a one-line
  // text into its box (drawn then from (ox, oy) scaled by k), where the lines start.
  layoutText: function (x, s, bx, by, bw, bh, size, bold, align, wrap) {
    x.font = (bold ? 'bold ' : "") + size + 'px ' + TavoWeb.fontFamily[bold ? 1 : 0] + ', sans-serif';
    x.textBaseline = 'middle';
    var lines = wrap ? TavoWeb.wrapLines(x, s, bw) : s.split('\n');
    var lineH = size * 1.17;
    var k = 1;
    if (!wrap) {
      var widest = 0;
      lines.forEach(function (l) { widest = Math.max(widest, x.measureText(l).width); });
      // One-line texts shrink to fit their box rather than spill out of it.
      if (widest > bw && bw > 0) k = bw / widest;
    }
    var total = lines.length * lineH * k;
    var top = wrap ? by : by + (bh - total) / 2;
    var ox = 0, oy = 0;
    if (k !== 1) { ox = bx; oy = top; bx = 0; top = 0; bw = bw / k; }
    var ax = align === 0 ? bx : align === 2 ? bx + bw : bx + bw / 2;
    return { lines: lines, lineH: lineH, k: k, ox: ox, oy: oy, top: top, ax: ax,
             textAlign: align === 0 ? 'left' : align === 2 ? 'right' : 'center' };
  },
  drawText: function (s, bx, by, bw, bh, size, bold, align, wrap, r, g, b, a, shadow, sr, sg, sb, sa) {
    var x = TavoWeb.ctx;
    var L = TavoWeb.layoutText(x, s, bx, by, bw, bh, size, bold, align, wrap);
    x.save();
    if (L.k !== 1) { x.translate(L.ox, L.oy); x.scale(L.k, L.k); }
    x.textAlign = L.textAlign;
    var put = function (dx, dy, style, alpha) {
      x.globalAlpha = alpha;
      x.fillStyle = style;
      for (var i = 0; i < L.lines.length; ++i) x.fillText(L.lines[i], L.ax + dx, L.top + dy + (i + 0.5) * L.lineH);
    };
    if (shadow) {
      var off = Math.max(1, size / 16);
      put(off, off, 'rgb(' + sr + ',' + sg + ',' + sb + ')', sa / 255);
    }
    put(0, 0, 'rgb(' + r + ',' + g + ',' + b + ')', a / 255);
    x.restore();
  },
  // Where drawText's letters (and shadow) fall, in the same units: [left, top, right, bottom].
  textInk: function (s, bx, by, bw, bh, size, bold, align, wrap, shadow) {
    var x = TavoWeb.ctx;
    x.save();
    var L = TavoWeb.layoutText(x, s, bx, by, bw, bh, size, bold, align, wrap);
    x.textAlign = L.textAlign;
    var l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
    for (var i = 0; i < L.lines.length; ++i) {
      var m = x.measureText(L.lines[i]), py = L.top + (i + 0.5) * L.lineH;
      l = Math.min(l, L.ax - m.actualBoundingBoxLeft); r = Math.max(r, L.ax + m.actualBoundingBoxRight);
      t = Math.min(t, py - m.actualBoundingBoxAscent); b = Math.max(b, py + m.actualBoundingBoxDescent);
    }
    x.restore();
    if (!(r >= l && b >= t)) return [0, 0, 0, 0];
    if (shadow) { var off = Math.max(1, size / 16); r += off; b += off; }
    return [L.ox + l * L.k, L.oy + t * L.k, L.ox + r * L.k, L.oy + b * L.k];
  },
  // Tests: a whole frame drawn on a canvas aside after each frame drawn in part, and the
  // two compared pixel for pixel (checks: frames compared, how many differed, the most
  // differing pixels in one and the largest difference of a colour channel).
  checkBegin: function () {
    var c = TavoWeb.checkCanvas;
    if (!c) c = TavoWeb.checkCanvas = document.createElement('canvas');
    if (c.width !== TavoWeb.canvas.width || c.height !== TavoWeb.canvas.height) {
      c.width = TavoWeb.canvas.width; c.height = TavoWeb.canvas.height;
      TavoWeb.checkCtx = c.getContext('2d', { alpha: false, willReadFrequently: true });
    }
    TavoWeb.mainCtx = TavoWeb.ctx;
    TavoWeb.ctx = TavoWeb.checkCtx;
    TavoWeb.verifying = true;
  },
  checkEnd: function () {
    TavoWeb.ctx = TavoWeb.mainCtx;
    TavoWeb.verifying = false;
    var w = TavoWeb.canvas.width, h = TavoWeb.canvas.height;
    var a = TavoWeb.checkCtx.getImageData(0, 0, w, h).data, b = TavoWeb.ctx.getImageData(0, 0, w, h).data;
    var n = 0, worst = 0;
    for (var i = 0; i < a.length; i += 4) {
      var d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      if (d) { ++n; if (d > worst) worst = d; }
    }
    var k = TavoWeb.checks;
    k.frames++;
    if (n) { k.differing++; k.worstPixels = Math.max(k.worstPixels, n); k.worstDelta = Math.max(k.worstDelta, worst); }
  },
  wrapLines: function (ctx, text, width) {
    var out = [];
    text.split('\n').forEach(function (para) {
      var words = para.split(' '), line = '';
      for (var i = 0; i < words.length; ++i) {
        var next = line ? line + ' ' + words[i] : words[i];
        if (line && ctx.measureText(next).width > width) { out.push(line); line = words[i]; } else line = next;
      }
      out.push(line);
    });
    return out;
  },

  // Web Audio, started by the first touch as browsers require.
  unlockAudio: function () {
    if (!TavoWeb.audioCtx) {
      var A = window.AudioContext || window.webkitAudioContext;
      if (!A) return;
      TavoWeb.audioCtx = new A();
    }
    if (TavoWeb.audioCtx.state === 'suspended' && !document.hidden) TavoWeb.audioCtx.resume();
  },
  clip: function (name) {
    var c = TavoWeb.clips.get(name);
    if (c) return c;
    c = { buffer: null, failed: false, waiting: [] };
    TavoWeb.clips.set(name, c);
    var path = '/assets/sounds/' + name + '.wav';
    var bytes;
    try { bytes = FS.readFile(path); } catch (e) { c.failed = true; console.error('tavo: no sound ' + path); return c; }
    var decode = function () {
      TavoWeb.audioCtx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)).then(
        function (buf) { c.buffer = buf; var w = c.waiting; c.waiting = []; w.forEach(function (f) { f(); }); },
        function (e) { c.failed = true; console.error('tavo: cannot decode the sound ' + path + ': ' + e); });
    };
    if (TavoWeb.audioCtx) decode(); else c.decodeLater = decode;
    return c;
  },
  play: function (id, name, loop, pitch) {
    TavoWeb.stop(id);
    var s = { node: null, playing: true };
    TavoWeb.sources.set(id, s);
    if (!TavoWeb.audioCtx) return;  // no touch yet: the browser keeps the page silent
    var c = TavoWeb.clip(name);
    if (c.decodeLater) { var d = c.decodeLater; c.decodeLater = null; d(); }
    var asked = performance.now();
    var start = function () {
      if (TavoWeb.sources.get(id) !== s || !s.playing) return;
      if (!loop && performance.now() - asked > 300) { s.playing = false; return; }  // too late to sound right
      var n = TavoWeb.audioCtx.createBufferSource();
      n.buffer = c.buffer; n.loop = !!loop; n.playbackRate.value = pitch;
      n.connect(TavoWeb.audioCtx.destination);
      n.onended = function () { if (s.node === n) s.playing = false; };
      s.node = n;
      n.start();
    };
    if (c.failed) s.playing = false;
    else if (c.buffer) start();
    else c.waiting.push(start);
  },
  stop: function (id) {
    var s = TavoWeb.sources.get(id);
    if (!s) return;
    s.playing = false;
    if (s.node) { try { s.node.stop(); } catch (e) {} s.node = null; }
    TavoWeb.sources.delete(id);
  },
  setPitch: function (id, pitch) {
    var s = TavoWeb.sources.get(id);
    if (s && s.node) s.node.playbackRate.value = pitch;
  },
  isPlaying: function (id) {
    var s = TavoWeb.sources.get(id);
    return s ? s.playing : false;
  }
};
