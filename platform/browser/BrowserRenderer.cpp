/*
 * Records a frame's drawing as a list of calls and puts on the canvas only what differs from the
 * list shown there. The calls between beginFrame() and endFrame() draw nothing themselves; they
 * add to m_calls, each drawing call with the area it can touch under the clips open at that point.
 * endFrame() compares m_calls with m_shown and then skips the frame, redraws the damaged areas or
 * replays the whole list. After drawing, the lists are swapped, so m_shown describes what the
 * canvas holds. Decoded pixels live in the page under the picture's id, and the calls carry just
 * that id.
 */
#include "platform/browser/BrowserRenderer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Geometry.h"

// clang-format off
EM_JS(void, tavo_js_begin, (int r, int g, int b, double s, double ox, double oy, double w, double h), {
    var x = TavoWeb.ctx;
    if (!TavoWeb.verifying) { TavoWeb.framesDrawn++; TavoWeb.pixelsDrawn += TavoWeb.canvas.width * TavoWeb.canvas.height; }
    x.setTransform(1, 0, 0, 1, 0, 0);
    x.globalAlpha = 1;
    x.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    x.fillRect(0, 0, TavoWeb.canvas.width, TavoWeb.canvas.height);
    x.save();
    x.beginPath();
    x.rect(ox, oy, w, h);
    x.clip();
    x.setTransform(s, 0, 0, s, ox, oy);
    x.imageSmoothingEnabled = true;
    x.imageSmoothingQuality = 'high';
});
// Undoes the save made by tavo_js_begin or tavo_js_area_begin, so the clips pushed in between must
// have been popped by then.
EM_JS(void, tavo_js_end, (), { TavoWeb.ctx.restore(); });
// The encoded bytes are copied, so the caller's buffer may go while the page decodes. A w and h of
// 0 come from a picture that is not to be shrunk.
EM_JS(void, tavo_js_decode, (double id, const std::uint8_t* data, int size, int w, int h), {
    TavoWeb.decodePicture(id, HEAPU8.slice(data, data + size), w, h);
});
// 1 is ready, 2 is still decoding, 0 is unknown to the page. drawPicture() uploads at 0 alone, so
// a picture being decoded is left to finish.
EM_JS(int, tavo_js_has_picture, (double id), {
    return TavoWeb.images.has(id) ? 1 : (TavoWeb.decoding.has(id) ? 2 : 0);
});
EM_JS(void, tavo_js_upload, (double id, const std::uint8_t* pixels, int w, int h), {
    TavoWeb.uploadPixels(id, pixels, w, h);
});
EM_JS(void, tavo_js_picture, (double id, double pw, double ph, double sx, double sy, double sw, double sh, double dx,
                              double dy, double dw, double dh, int r, int g, int b, int a), {
    var img = TavoWeb.images.get(id);
    if (!img) return;
    // The bitmap may have fewer pixels than the picture's size (decoded at the drawn size).
    var kx = img.width / pw, ky = img.height / ph;
    if (r !== 255 || g !== 255 || b !== 255) img = TavoWeb.tintedImage(id, img, r, g, b);
    var x = TavoWeb.ctx;
    x.globalAlpha = a / 255;
    x.drawImage(img, sx * kx, sy * ky, Math.max(sw * kx, 0.01), Math.max(sh * ky, 0.01), dx, dy, dw, dh);
});
// The opacity goes into the colour, and globalAlpha is put back to 1 because a picture drawn
// before leaves its own value there.
EM_JS(void, tavo_js_fill, (double x0, double y0, double w, double h, int r, int g, int b, int a), {
    var x = TavoWeb.ctx;
    x.globalAlpha = 1;
    x.fillStyle = 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255) + ')';
    x.fillRect(x0, y0, w, h);
});
EM_JS(void, tavo_js_text, (const char* text, double bx, double by, double bw, double bh, double size, int bold,
                           int align, int wrap, int r, int g, int b, int a, int shadow, int sr, int sg, int sb,
                           int sa), {
    TavoWeb.drawText(UTF8ToString(text), bx, by, bw, bh, size, bold, align, wrap, r, g, b, a, shadow, sr, sg, sb, sa);
});
// out is a byte address, while HEAPF32 counts in floats of four bytes, hence the shift by 2.
EM_JS(void, tavo_js_text_ink, (const char* text, double bx, double by, double bw, double bh, double size, int bold,
                               int align, int wrap, int shadow, float* out), {
    var k = TavoWeb.textInk(UTF8ToString(text), bx, by, bw, bh, size, bold, align, wrap, shadow);
    HEAPF32.set(k, out >> 2);
});
// A part of the canvas drawn again: cleared to the backdrop and clipped to area (canvas
// pixels), with the screen's own clip and scale as in a whole frame.
EM_JS(void, tavo_js_area_begin, (double ax, double ay, double aw, double ah, int r, int g, int b, double s, double ox,
                                 double oy, double w, double h), {
    var x = TavoWeb.ctx;
    TavoWeb.framesInPartDrawn++;
    TavoWeb.pixelsDrawn += aw * ah;
    x.save();
    x.setTransform(1, 0, 0, 1, 0, 0);
    x.globalAlpha = 1;
    x.beginPath();
    x.rect(ax, ay, aw, ah);
    x.clip();
    x.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    x.fillRect(ax, ay, aw, ah);
    x.beginPath();
    x.rect(ox, oy, w, h);
    x.clip();
    x.setTransform(s, 0, 0, s, ox, oy);
    x.imageSmoothingEnabled = true;
    x.imageSmoothingQuality = 'high';
});
// Called once for a frame however many areas it had; the areas and their pixels are counted in
// tavo_js_area_begin.
EM_JS(void, tavo_js_partial_frame, (), { TavoWeb.framesInPart++; TavoWeb.framesDrawn++; });
// The check of drawing in part (tests set TavoWeb.checkParts): the whole frame is drawn
// again on a canvas aside and compared with the page's, pixel for pixel.
EM_JS(int, tavo_js_checking, (), { return TavoWeb.checkParts ? 1 : 0; });
EM_JS(void, tavo_js_check_begin, (), { TavoWeb.checkBegin(); });
EM_JS(void, tavo_js_check_end, (), { TavoWeb.checkEnd(); });
// The canvas intersects the new clip with the one in force. The save here is what tavo_js_pop_clip
// restores, so the two must come in pairs.
EM_JS(void, tavo_js_push_clip, (double x0, double y0, double w, double h), {
    var x = TavoWeb.ctx;
    x.save();
    x.beginPath();
    x.rect(x0, y0, w, h);
    x.clip();
});
EM_JS(void, tavo_js_pop_clip, (), { TavoWeb.ctx.restore(); });
// clang-format on

namespace {

// The first byte is the highest: 00 00 02 D0 gives 720. Widening before the shift keeps a high
// first byte from running into an int's sign bit.
std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Reads the size from the header and hands the decoding to the page. It returns without waiting
// for the pixels, so a picture can be laid out before it can be drawn.
std::shared_ptr<Picture> decodeAt(const std::vector<std::uint8_t>& bytes, float scale, std::string& error)
{
    int w = 0, h = 0;
    if (!pictureSize(bytes, w, h)) {
        error = "not a PNG or JPEG picture";
        return nullptr;
    }
    auto p = std::make_shared<Picture>();
    p->width = w;
    p->height = h;
    int pw = 0, ph = 0;
    // Other scales leave pw and ph at 0, meaning full size. Sizes are rounded to the nearest pixel
    // and kept at 1 or more: a width of 101 at scale 0.5 gives 50.5 + 0.5 = 51.
    if (scale > 0 && scale < 1) {
        pw = std::max(1, static_cast<int>(w * scale + 0.5f));
        ph = std::max(1, static_cast<int>(h * scale + 0.5f));
        p->pixelWidth = pw;
        p->pixelHeight = ph;
    }
    // The pixels live in the browser; the buffer here stays empty.
    p->rgba = std::make_shared<const std::vector<std::uint8_t>>();
    p->id = nextPictureId();
    tavo_js_decode(static_cast<double>(p->id), bytes.data(), static_cast<int>(bytes.size()), pw, ph);
    return p;
}

}  // namespace

// Finds the size from the header bytes alone, without decoding. Use width and height only when it
// returns true, as a JPEG that states a size of 0 writes them and still fails.
bool pictureSize(const std::vector<std::uint8_t>& b, int& width, int& height)
{
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A PNG has its 8-byte signature, then the IHDR chunk: length at 8, name at 12, width at 16
    // and height at 20. That makes 24 bytes the least that can be read.
    if (b.size() >= 24 && std::equal(png, png + 8, b.begin()) && std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) {
        const std::uint32_t w = bigEndian32(&b[16]), h = bigEndian32(&b[20]);
        if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // JPEG: walk the segments to the first start-of-frame.
        std::size_t i = 2;
        while (i + 4 <= b.size()) {
            if (b[i] != 0xFF) return false;
            const std::uint8_t marker = b[i + 1];
            // A marker may be preceded by extra 0xFF bytes; step over them one at a time.
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            const std::size_t len = (std::size_t(b[i + 2]) << 8) | b[i + 3];
            // C0 to CF are start-of-frame markers except C4 (Huffman tables), C8 (reserved) and CC
            // (arithmetic coding settings).
            const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof) {
                // After the marker and the length come one byte of precision, the height at 5 and
                // the width at 7, so nine bytes are needed. For example 02 D0 05 00 there means
                // 720 high and 1280 wide.
                if (i + 9 > b.size()) return false;
                height = (b[i + 5] << 8) | b[i + 6];
                width = (b[i + 7] << 8) | b[i + 8];
                return width > 0 && height > 0;
            }
            // The length counts its own two bytes but not the marker's. A segment at 2 with length
            // 16 is therefore followed by the next marker at 20, and a length below 2 cannot be
            // right.
            if (len < 2) return false;
            i += 2 + len;
        }
    }
    return false;
}

std::shared_ptr<Picture> BrowserPictureDecoder::decode(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    return decodeAt(bytes, 1, error);
}

std::shared_ptr<Picture> BrowserPictureDecoder::decodeShrunk(const std::vector<std::uint8_t>& bytes, float scale,
                                                             std::string& error)
{
    return decodeAt(bytes, scale, error);
}

void BrowserRenderer::beginFrame(Color c)
{
    m_clipDepth = 0;
    m_backdrop = c;
    m_calls.clear();
    // The bottom clip is the whole screen. popClip() leaves it in place, so clipped() has a clip
    // to work with at any time in a frame.
    m_clips.assign(1, Box{0, 0, kScreenWidth, kScreenHeight});
}

void BrowserRenderer::endFrame()
{
    while (m_clipDepth > 0) popClip();
    // The request for an exact frame is used up here even if nothing changed, so it holds for one
    // frame.
    const bool exact = m_exactNext;
    m_exactNext = false;
    m_behind = false;
    m_drew = m_stale || m_calls != m_shown;
    if (!m_drew) return;
    if (!exact && nearlyShown()) {
        // Only moved by less than a canvas pixel: the picture shown stands for it.
        m_behind = true;
        m_drew = false;
        return;
    }
    std::vector<Rect> areas;
    // A false result means the areas are of no use and the whole list must be replayed.
    m_inPart = damage(areas);
    if (m_inPart) {
        for (const Rect& a : areas) replayArea(a);
        tavo_js_partial_frame();
        if (tavo_js_checking()) {
            tavo_js_check_begin();
            replay();
            tavo_js_check_end();
        }
    } else {
        replay();
    }
    m_stale = false;
    // The list just drawn becomes the reference for the next frame; the old one is emptied by
    // beginFrame().
    m_shown.swap(m_calls);
}

// Compares the two lists call by call, so one call more or less is already a real change. Contents
// must be equal, and just positions and sizes may differ slightly.
bool BrowserRenderer::nearlyShown() const
{
    if (m_calls.size() != m_shown.size()) return false;
    // Canvas pixels per screen unit. At 1.5, a move of 0.5 unit is 0.75 pixel and counts as near,
    // while 0.7 unit is 1.05 pixels and does not.
    const float s = m_box.w / kScreenWidth;
    // Whether a and b, in screen units (times k), lie less than a canvas pixel apart.
    auto near = [s](const float* a, const float* b, int n, float k) {
        // The test is written as "not less than 1" so that a value that is not a number counts as
        // far apart.
        for (int i = 0; i < n; ++i)
            if (!(std::fabs(a[i] - b[i]) * k * s < 1)) return false;
        return true;
    };
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        const Call &a = m_calls[i], &b = m_shown[i];
        if (a == b) continue;
        if (a.kind != b.kind || a.id != b.id || !(a.colour == b.colour) || !(a.shadow == b.shadow) ||
            a.flags != b.flags || a.text != b.text)
            return false;
        switch (a.kind) {
        case Call::Kind::Picture: {
            // The picture's own pixels count at the scale they are drawn.
            if (a.v[0] != b.v[0] || a.v[1] != b.v[1] || !near(a.v + 6, b.v + 6, 4, 1)) return false;
            // Screen units covered by one unit of the source. A source 100 wide drawn 200 wide
            // gives 2, so shifting the source by 0.3 moves the picture by 0.6 unit. An empty
            // source side counts as 1 to avoid dividing by zero.
            const float kx = a.v[4] > 0 ? a.v[8] / a.v[4] : 1, ky = a.v[5] > 0 ? a.v[9] / a.v[5] : 1;
            if (!near(a.v + 2, b.v + 2, 1, kx) || !near(a.v + 4, b.v + 4, 1, kx) || !near(a.v + 3, b.v + 3, 1, ky) ||
                !near(a.v + 5, b.v + 5, 1, ky))
                return false;
            break;
        }
        case Call::Kind::Text:
            // A change of letter size counts double: at 1.5 pixels per unit, 0.3 more in size
            // gives 0.9 and still passes.
            if (!near(a.v, b.v, 4, 1) || !near(a.v + 4, b.v + 4, 1, 2)) return false;
            break;
        case Call::Kind::Fill:
        case Call::Kind::PushClip:
            if (!near(a.v, b.v, 4, 1)) return false;
            break;
        case Call::Kind::PopClip: break;
        }
    }
    return true;
}

Rect BrowserRenderer::toCanvas(const Box& b) const
{
    // Whole canvas pixels, two more on each side for the edges' smoothing, within the screen.
    const double s = m_box.w / kScreenWidth, x = m_box.x, y = m_box.y;
    // With the screen at x = 0 and a scale of 1.5, a left edge of 10.3 falls at 15.45, goes down
    // to 15 and with the margin to 13. A right edge of 20.1 falls at 30.15 and ends at 33.
    const double l = std::max(std::floor(x + b.l * s) - 2, std::floor(x));
    const double t = std::max(std::floor(y + b.t * s) - 2, std::floor(y));
    const double r = std::min(std::ceil(x + b.r * s) + 2, std::ceil(x + m_box.w));
    const double bt = std::min(std::ceil(y + b.b * s) + 2, std::ceil(y + m_box.h));
    // Emptiness is asked of the box itself, because the margin would give even an empty box some
    // width.
    if (b.empty() || r <= l || bt <= t) return {};
    return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l), static_cast<float>(bt - t)};
}

// Fills out with the canvas areas to redraw. Returns false when the frame should be drawn whole,
// in which case out may hold leftovers.
bool BrowserRenderer::damage(std::vector<Rect>& out) const
{
    if (m_stale || m_shown.empty()) return false;
    std::vector<Box> boxes;
    auto isClip = [](const Call& c) { return c.kind == Call::Kind::PushClip || c.kind == Call::Kind::PopClip; };
    bool aligned = m_calls.size() == m_shown.size();
    if (aligned) {
        // The same calls but some changed: each changed call's old and new areas. A changed
        // clip changes at most what lies inside its old and its new rectangle.
        for (std::size_t i = 0; i < m_calls.size() && aligned; ++i) {
            const Call &now = m_calls[i], &before = m_shown[i];
            if (now == before) continue;
            if (isClip(now) || isClip(before)) {
                // A clip may change its rectangle, but a clip against any other kind of call means
                // the nesting differs, and then the lists cannot be compared index by index.
                if (now.kind != Call::Kind::PushClip || before.kind != Call::Kind::PushClip) aligned = false;
            }
            boxes.push_back(now.area);
            boxes.push_back(before.area);
        }
    }
    if (!aligned) {
        // Calls added or taken away: what lies between the equal start and the equal end, on
        // both sides, provided its clips open and close within it (so the calls after it are
        // drawn under the same clips as before).
        boxes.clear();
        const std::size_t n = std::min(m_calls.size(), m_shown.size());
        // With A B C D shown and A X B C D now, head is 1 and tail is 3, which leaves X in the new
        // list and nothing in the old. Limiting tail to n - head keeps the two runs from
        // overlapping in the shorter list.
        std::size_t head = 0, tail = 0;
        while (head < n && m_calls[head] == m_shown[head]) ++head;
        while (tail < n - head && m_calls[m_calls.size() - 1 - tail] == m_shown[m_shown.size() - 1 - tail]) ++tail;
        for (const std::vector<Call>* list : {&m_calls, &m_shown}) {
            // Going below 0 means the range closes a clip opened before it; ending above 0 means
            // it leaves one open. Both give up on drawing in part. Clips in the range add no area,
            // since the calls inside them are in the range too and add their own.
            int depth = 0;
            for (std::size_t i = head; i < list->size() - tail; ++i) {
                const Call& c = (*list)[i];
                if (c.kind == Call::Kind::PushClip) ++depth;
                else if (c.kind == Call::Kind::PopClip && --depth < 0) return false;
                else if (!isClip(c)) boxes.push_back(c.area);
            }
            if (depth != 0) return false;
        }
    }
    // In canvas pixels; overlapping areas become one, and many become their bounds.
    for (const Box& b : boxes) {
        Rect r = toCanvas(b);
        if (r.w <= 0 || r.h <= 0) continue;
        for (std::size_t i = 0; i < out.size();) {
            const Rect& o = out[i];
            // Areas that merely touch are joined as well.
            if (o.x <= r.x + r.w && r.x <= o.x + o.w && o.y <= r.y + r.h && r.y <= o.y + o.h) {
                const float l = std::min(o.x, r.x), t = std::min(o.y, r.y);
                r = {l, t, std::max(o.x + o.w, r.x + r.w) - l, std::max(o.y + o.h, r.y + r.h) - t};
                // o refers into out, so r had to be worked out before this erase. The grown r may
                // now reach areas already passed, so the search starts over; it ends because each
                // join removes one entry.
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
            } else {
                ++i;
            }
        }
        out.push_back(r);
    }
    // Beyond 8 areas one rectangle around them all is used, since the whole call list is walked
    // again for each area.
    if (out.size() > 8) {
        Rect u = out[0];
        for (const Rect& r : out) {
            const float l = std::min(u.x, r.x), t = std::min(u.y, r.y);
            u = {l, t, std::max(u.x + u.w, r.x + r.w) - l, std::max(u.y + u.h, r.y + r.h) - t};
        }
        out.assign(1, u);
    }
    // The areas no longer overlap here, so their sum counts no pixel twice. On a screen of 1080 by
    // 1920 the limit is 1,036,800 pixels.
    double pixels = 0;
    for (const Rect& r : out) pixels += static_cast<double>(r.w) * r.h;
    // Nothing to draw (changes outside the screen), or so much that drawing all is as cheap.
    return pixels < 0.5 * static_cast<double>(m_box.w) * m_box.h;
}

// Replays the calls that touch one area, under the canvas clip set for it. The list keeps its
// order, so whatever lies beneath or above a changed call is painted again in its right place.
void BrowserRenderer::replayArea(const Rect& area) const
{
    const Color b = m_backdrop;
    tavo_js_area_begin(area.x, area.y, area.w, area.h, b.r, b.g, b.b, m_box.w / 720.0, m_box.x, m_box.y, m_box.w,
                       m_box.h);
    // Uses the same rounding and margin as damage(), so a call whose smoothed edge reaches into
    // the area is not left out.
    auto reaches = [&](const Call& c) {
        const Rect r = toCanvas(c.area);
        return r.w > 0 && r.x < area.x + area.w && area.x < r.x + r.w && r.y < area.y + area.h && area.y < r.y + r.h;
    };
    int skipping = 0;  // inside a clip that misses the area: everything up to its end
    for (const Call& c : m_calls) {
        const float* v = c.v;
        // Nested clips are counted so that the right pop ends the skipping: a missed push, a push
        // and two pops give 1, 2, 1, 0. The skipped clip's own pop is passed over too, which keeps
        // the canvas's saves and restores paired.
        if (skipping > 0) {
            if (c.kind == Call::Kind::PushClip) ++skipping;
            else if (c.kind == Call::Kind::PopClip) --skipping;
            continue;
        }
        switch (c.kind) {
        case Call::Kind::Picture:
            if (reaches(c))
                tavo_js_picture(c.id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], c.colour.r, c.colour.g,
                                c.colour.b, c.colour.a);
            break;
        case Call::Kind::Fill:
            if (reaches(c)) tavo_js_fill(v[0], v[1], v[2], v[3], c.colour.r, c.colour.g, c.colour.b, c.colour.a);
            break;
        case Call::Kind::Text:
            if (reaches(c))
                tavo_js_text(c.text.c_str(), v[0], v[1], v[2], v[3], v[4], c.flags & 1, (c.flags >> 1) & 3,
                             (c.flags >> 3) & 1, c.colour.r, c.colour.g, c.colour.b, c.colour.a, (c.flags >> 4) & 1,
                             c.shadow.r, c.shadow.g, c.shadow.b, c.shadow.a);
            break;
        case Call::Kind::PushClip:
            // The clip's full rectangle is passed on, not its clipped area; the canvas applies the
            // outer clips itself.
            if (reaches(c)) tavo_js_push_clip(v[0], v[1], v[2], v[3]);
            else skipping = 1;
            break;
        case Call::Kind::PopClip: tavo_js_pop_clip(); break;
        }
    }
    tavo_js_end();
}
// Draws the recorded list in full and leaves it unchanged, so that endFrame() can also run it a
// second time for the check.
void BrowserRenderer::replay() const
{
    const Color b = m_backdrop;
    tavo_js_begin(b.r, b.g, b.b, m_box.w / 720.0, m_box.x, m_box.y, m_box.w, m_box.h);
    for (const Call& c : m_calls) {
        const float* v = c.v;
        switch (c.kind) {
        case Call::Kind::Picture:
            tavo_js_picture(c.id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], c.colour.r, c.colour.g,
                            c.colour.b, c.colour.a);
            break;
        case Call::Kind::Fill:
            tavo_js_fill(v[0], v[1], v[2], v[3], c.colour.r, c.colour.g, c.colour.b, c.colour.a);
            break;
        case Call::Kind::Text:
            tavo_js_text(c.text.c_str(), v[0], v[1], v[2], v[3], v[4], c.flags & 1, (c.flags >> 1) & 3, (c.flags >> 3) & 1,
                         c.colour.r, c.colour.g, c.colour.b, c.colour.a, (c.flags >> 4) & 1, c.shadow.r, c.shadow.g,
                         c.shadow.b, c.shadow.a);
            break;
        case Call::Kind::PushClip: tavo_js_push_clip(v[0], v[1], v[2], v[3]); break;
        case Call::Kind::PopClip: tavo_js_pop_clip(); break;
        }
    }
    tavo_js_end();
}

// The last entry of m_clips is already cut by the clips around it, so one intersection is enough.
// A box outside the clip comes out with its right or bottom edge before its left or top one.
BrowserRenderer::Box BrowserRenderer::clipped(const Box& b) const
{
    const Box& c = m_clips.back();
    return {std::max(b.l, c.l), std::max(b.t, c.t), std::min(b.r, c.r), std::min(b.b, c.b)};
}

BrowserRenderer::Box BrowserRenderer::textInk(const Call& c) const
{
    float k[4] = {};
    tavo_js_text_ink(c.text.c_str(), c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.flags & 1, (c.flags >> 1) & 3,
                     (c.flags >> 3) & 1, (c.flags >> 4) & 1, k);
    // A little room for the letters' smoothing and for what the measure leaves out.
    const float m = 1 + c.v[4] * 0.1f;
    return {k[0] - m, k[1] - m, k[2] + m, k[3] + m};
}

// Records the picture even while the page is still decoding it; replaying the call then draws
// nothing until the image is there.
void BrowserRenderer::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint)
{
    if (dst.w <= 0 || dst.h <= 0 || tint.a == 0 || picture.id == 0 || picture.width <= 0) return;
    const double id = static_cast<double>(picture.id);
    if (tavo_js_has_picture(id) == 0) {
        // Pictures made in memory (solid colours, pictures from pixels) go up once.
        const std::size_t need = static_cast<std::size_t>(picture.pixelsWide()) * picture.pixelsHigh() * 4;
        // The buffer must hold exactly four bytes a pixel. Pictures from decodeAt() have an empty
        // one, so they are dropped here if the page does not know their id.
        if (!picture.rgba || picture.rgba->size() != need) return;
        tavo_js_upload(id, picture.rgba->data(), picture.pixelsWide(), picture.pixelsHigh());
    }
    Call c{Call::Kind::Picture};
    c.id = id;
    // The order replay() and nearlyShown() rely on: picture size at 0 and 1, source at 2 to 5,
    // destination at 6 to 9.
    const float v[10] = {static_cast<float>(picture.width), static_cast<float>(picture.height), src.x, src.y, src.w,
                         src.h, dst.x, dst.y, dst.w, dst.h};
    std::copy(v, v + 10, c.v);
    c.colour = tint;
    c.area = clipped({dst.x, dst.y, dst.x + dst.w, dst.y + dst.h});
    m_calls.push_back(std::move(c));
}

void BrowserRenderer::fillRect(const Rect& dst, Color colour)
{
    if (colour.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    Call c{Call::Kind::Fill};
    c.v[0] = dst.x;
    c.v[1] = dst.y;
    c.v[2] = dst.w;
    c.v[3] = dst.h;
    c.colour = colour;
    c.area = clipped({dst.x, dst.y, dst.x + dst.w, dst.y + dst.h});
    m_calls.push_back(std::move(c));
}

void BrowserRenderer::drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha)
{
    if (text.empty() || alpha <= 0) return;
    Call c{Call::Kind::Text};
    c.text = text;
    c.v[0] = box.x;
    c.v[1] = box.y;
    c.v[2] = box.w;
    c.v[3] = box.h;
    c.v[4] = std::max(4.f, style.size);
    c.colour = style.colour;
    // Alpha is capped at 1 so the result fits a byte, and rounded: 255 at alpha 0.5 gives 127.5 +
    // 0.5 = 128.
    c.colour.a = static_cast<std::uint8_t>(style.colour.a * std::min(alpha, 1.f) + 0.5f);
    c.shadow = style.shadowColour;
    c.shadow.a = static_cast<std::uint8_t>(style.shadowColour.a * std::min(alpha, 1.f) + 0.5f);
    // Bit 0 is bold, bits 1 and 2 the alignment (which must stay within 0 to 3), bit 3 wrapping
    // and bit 4 the shadow. Bold, alignment 1 and wrapping give 1 + 2 + 8 = 11; the replay
    // functions and textInk() take it apart the same way.
    c.flags = (style.bold ? 1 : 0) | (static_cast<int>(style.align) << 1) | (style.wrap ? 8 : 0) | (style.shadow ? 16 : 0);
    // Where the letters fall is measured once: the same text in the same place as the last
    // frame's has the same ink (until the font changes, which draws everything anew).
    const std::size_t i = m_calls.size();
    // Looks at the same index in the shown list, so a call added earlier in the frame can make the
    // texts after it be measured again. Colour is left out of the test because it does not move
    // the letters.
    const bool same = !m_stale && i < m_shown.size() && m_shown[i].kind == Call::Kind::Text && m_shown[i].text == c.text &&
                      std::equal(c.v, c.v + 5, m_shown[i].v) && m_shown[i].flags == c.flags;
    // The ink is kept unclipped beside the area, so it can be used again in a later frame whose
    // clips differ.
    c.ink = same ? m_shown[i].ink : textInk(c);
    c.area = clipped(c.ink);
    m_calls.push_back(std::move(c));
}

void BrowserRenderer::pushClip(const Rect& r)
{
    ++m_clipDepth;
    Call c{Call::Kind::PushClip};
    c.v[0] = r.x;
    c.v[1] = r.y;
    // A negative size becomes an empty clip that hides everything; the canvas would take it as a
    // rectangle reaching the other way.
    c.v[2] = std::max(0.f, r.w);
    c.v[3] = std::max(0.f, r.h);
    c.area = clipped({r.x, r.y, r.x + c.v[2], r.y + c.v[3]});
    m_clips.push_back(c.area);
    m_calls.push_back(std::move(c));
}

void BrowserRenderer::popClip()
{
    // A pop without a push is ignored; recorded, it would undo the save that holds the frame's own
    // clip and scale.
    if (m_clipDepth == 0) return;
    --m_clipDepth;
    if (m_clips.size() > 1) m_clips.pop_back();
    m_calls.push_back(Call{Call::Kind::PopClip});
}
