#include "platform/browser/BrowserRenderer.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/ui/Geometry.h"

// clang-format off
EM_JS(void, tavo_js_begin, (int r, int g, int b, double s, double ox, double oy, double w, double h), {
    var x = TavoWeb.ctx;
    TavoWeb.framesDrawn++;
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
EM_JS(void, tavo_js_end, (), { TavoWeb.ctx.restore(); });
EM_JS(void, tavo_js_decode, (double id, const std::uint8_t* data, int size, int w, int h), {
    TavoWeb.decodePicture(id, HEAPU8.slice(data, data + size), w, h);
});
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
EM_JS(void, tavo_js_fill, (double x0, double y0, double w, double h, int r, int g, int b, int a), {
    var x = TavoWeb.ctx;
    x.globalAlpha = 1;
    x.fillStyle = 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255) + ')';
    x.fillRect(x0, y0, w, h);
});
EM_JS(void, tavo_js_text, (const char* text, double bx, double by, double bw, double bh, double size, int bold,
                           int align, int wrap, int r, int g, int b, int a, int shadow, int sr, int sg, int sb,
                           int sa), {
    var s = UTF8ToString(text);
    var x = TavoWeb.ctx;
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
    x.save();
    if (k !== 1) {
        x.translate(bx, top);
        x.scale(k, k);
        bx = 0; top = 0; bw = bw / k;
    }
    x.textAlign = align === 0 ? 'left' : align === 2 ? 'right' : 'center';
    var ax = align === 0 ? bx : align === 2 ? bx + bw : bx + bw / 2;
    var put = function (dx, dy, style, alpha) {
        x.globalAlpha = alpha;
        x.fillStyle = style;
        for (var i = 0; i < lines.length; ++i) x.fillText(lines[i], ax + dx, top + dy + (i + 0.5) * lineH);
    };
    if (shadow) {
        var off = Math.max(1, size / 16);
        put(off, off, 'rgb(' + sr + ',' + sg + ',' + sb + ')', sa / 255);
    }
    put(0, 0, 'rgb(' + r + ',' + g + ',' + b + ')', a / 255);
    x.restore();
});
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

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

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

bool pictureSize(const std::vector<std::uint8_t>& b, int& width, int& height)
{
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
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
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            const std::size_t len = (std::size_t(b[i + 2]) << 8) | b[i + 3];
            const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof) {
                if (i + 9 > b.size()) return false;
                height = (b[i + 5] << 8) | b[i + 6];
                width = (b[i + 7] << 8) | b[i + 8];
                return width > 0 && height > 0;
            }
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
}

void BrowserRenderer::endFrame()
{
    while (m_clipDepth > 0) popClip();
    m_drew = m_stale || m_calls != m_shown;
    if (!m_drew) return;
    m_stale = false;
    replay();
    m_shown.swap(m_calls);
}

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

void BrowserRenderer::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint)
{
    if (dst.w <= 0 || dst.h <= 0 || tint.a == 0 || picture.id == 0 || picture.width <= 0) return;
    const double id = static_cast<double>(picture.id);
    if (tavo_js_has_picture(id) == 0) {
        // Pictures made in memory (solid colours, pictures from pixels) go up once.
        const std::size_t need = static_cast<std::size_t>(picture.pixelsWide()) * picture.pixelsHigh() * 4;
        if (!picture.rgba || picture.rgba->size() != need) return;
        tavo_js_upload(id, picture.rgba->data(), picture.pixelsWide(), picture.pixelsHigh());
    }
    Call c{Call::Kind::Picture};
    c.id = id;
    const float v[10] = {static_cast<float>(picture.width), static_cast<float>(picture.height), src.x, src.y, src.w,
                         src.h, dst.x, dst.y, dst.w, dst.h};
    std::copy(v, v + 10, c.v);
    c.colour = tint;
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
    c.colour.a = static_cast<std::uint8_t>(style.colour.a * std::min(alpha, 1.f) + 0.5f);
    c.shadow = style.shadowColour;
    c.shadow.a = static_cast<std::uint8_t>(style.shadowColour.a * std::min(alpha, 1.f) + 0.5f);
    c.flags = (style.bold ? 1 : 0) | (static_cast<int>(style.align) << 1) | (style.wrap ? 8 : 0) | (style.shadow ? 16 : 0);
    m_calls.push_back(std::move(c));
}

void BrowserRenderer::pushClip(const Rect& r)
{
    ++m_clipDepth;
    Call c{Call::Kind::PushClip};
    c.v[0] = r.x;
    c.v[1] = r.y;
    c.v[2] = std::max(0.f, r.w);
    c.v[3] = std::max(0.f, r.h);
    m_calls.push_back(std::move(c));
}

void BrowserRenderer::popClip()
{
    if (m_clipDepth == 0) return;
    --m_clipDepth;
    m_calls.push_back(Call{Call::Kind::PopClip});
}
