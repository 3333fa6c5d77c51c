/*
 * Turns pictures, fills, texts and clips into a list of SDL calls and, at endFrame(), decides how
 * much of that list must reach the target. Drawing methods convert their rectangles to output
 * coordinates, find or make a texture and pass a Call to record(); run() is what later issues it.
 * endFrame() picks the cheapest way that still gives the right picture: nothing, one area over the
 * snapshot, the tail of the list over the snapshot, or the whole list. Those choices rest on
 * m_shown, m_shownValid and m_snapshotAt agreeing with what the target holds, so a target that
 * lost its content needs invalidate() before the next endFrame().
 */
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/device/Log.h"

namespace {

// Rounds the two edges and takes the size from them, so neighbours that share an edge keep sharing
// it. With x 10.4 and w 10.2 the edges 10.4 and 20.6 become 10 and 21, a width of 11, where
// rounding w alone would give 10.
SDL_Rect toSdl(const Rect& r)
{
    int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
    return {x0, y0, x1 - x0, y1 - y0};
}

SDL_FRect toSdlF(const Rect& r)
{
    return {r.x, r.y, r.w, r.h};
}

// The size at which trimming starts, not a hard cap: texts used in the latest frames stay even
// when there are more of them.
constexpr std::size_t kTextCacheLimit = 600;
// Text textures are told apart from pictures (keyed by picture id) by the top bit.
constexpr std::uint64_t kTextKeyBit = std::uint64_t{1} << 63;

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameColour(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

// The SDL renderer is borrowed: the destructor frees textures made with it but not the renderer,
// which therefore has to outlive this object.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path regularFont, std::filesystem::path boldFont,
                         Log* log)
    : m_renderer(renderer), m_regular(std::move(regularFont)), m_bold(std::move(boldFont)), m_log(log)
{
    if (!TTF_WasInit()) TTF_Init();
    // Fills take their blending from the renderer, not from a texture; without this a translucent
    // fill would overwrite what lies under it.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    m_snapsToPixels = SDL_GetRendererInfo(m_renderer, &info) == 0 && info.name && std::string(info.name) == "software";
}

// Compares just the fields that the kind uses. A copy is matched by textureKey and not by its
// pointer, because a freed texture's address can come back for a different text and make two
// different pictures look equal.
bool SdlRenderer::Call::operator==(const Call& o) const
{
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::Clear: return sameColour(colour, o.colour);
    case Kind::Copy:
        return textureKey == o.textureKey && sameRect(src, o.src) && sameRect(dst, o.dst) && sameColour(colour, o.colour);
    case Kind::Fill: return sameRect(dst, o.dst) && sameColour(colour, o.colour);
    case Kind::Clip: return sameRect(src, o.src);
    case Kind::NoClip: return true;
    }
    return false;
}

SDL_FRect SdlRenderer::snap(const SDL_FRect& r) const
{
    // Other renderers may place edges between pixels, so there the fractions count and must take
    // part in the comparison.
    if (!m_snapsToPixels) return r;
    // Exactly what the software renderer does with a float rectangle: each field cut to
    // a whole number. Two calls equal after this draw the same pixels.
    return {static_cast<float>(static_cast<int>(r.x)), static_cast<float>(static_cast<int>(r.y)),
            static_cast<float>(static_cast<int>(r.w)), static_cast<float>(static_cast<int>(r.h))};
}

SDL_FRect SdlRenderer::toOutput(const Rect& r) const
{
    // Unplaced rectangles keep their fractions here; snap() cuts them later if the renderer needs
    // it.
    if (!m_placed) return toSdlF(r);
    // Scaled by its edges, each rounded to a whole pixel: pieces that meet on the screen
    // (the parts of a stretched button) still meet in the window, without a seam between.
    const float x0 = std::round(static_cast<float>(m_box.x) + r.x * m_scale);
    // At scale 0.5 in a box at 0, a piece with y 101 and h 101 has edges 50.5 and 101, so it
    // covers 51 to 101. The next piece starts at 202 and lands on 101, exactly where this one
    // ends.
    const float y0 = std::round(static_cast<float>(m_box.y) + r.y * m_scale);
    const float x1 = std::round(static_cast<float>(m_box.x) + (r.x + r.w) * m_scale);
    const float y1 = std::round(static_cast<float>(m_box.y) + (r.y + r.h) * m_scale);
    return {x0, y0, x1 - x0, y1 - y0};
}

void SdlRenderer::place(const SDL_Rect& box)
{
    // An unchanged box returns early, so calling this before each frame does not force full draws.
    if (m_placed && sameRect(box, m_box)) return;
    m_placed = true;
    m_box = box;
    // The width alone sets the scale for both axes, so the box has to keep the screen's
    // proportions for the height to fit.
    m_scale = static_cast<float>(box.w) / kScreenWidth;
    invalidate();
}

void SdlRenderer::record(const Call& c)
{
    // Outside a frame there is no list to compare, so the call is drawn at once.
    if (m_recording) m_calls.push_back(c);
    else run(c);
}

void SdlRenderer::run(const Call& c)
{
    switch (c.kind) {
    case Call::Kind::Clear:
        if (m_placed) {
            // Black around the screen, the screen's own colour inside it.
            SDL_RenderSetClipRect(m_renderer, nullptr);
            SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
            SDL_RenderClear(m_renderer);
            SDL_SetRenderDrawColor(m_renderer, c.colour.r, c.colour.g, c.colour.b, 255);
            // Unlike the clear, this fill obeys the clip rectangle, which is why the clip is
            // lifted first.
            SDL_RenderFillRect(m_renderer, &m_box);
            break;
        }
        SDL_SetRenderDrawColor(m_renderer, c.colour.r, c.colour.g, c.colour.b, 255);
        SDL_RenderClear(m_renderer);
        break;
    case Call::Kind::Copy:
        // SDL keeps both mods on the texture, so they are set for every copy; otherwise a picture
        // would take the tint of its previous use.
        SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
        SDL_SetTextureAlphaMod(c.texture, c.colour.a);
        SDL_RenderCopyF(m_renderer, c.texture, &c.src, &c.dst);
        break;
    case Call::Kind::Fill:
        SDL_SetRenderDrawColor(m_renderer, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
        SDL_RenderFillRectF(m_renderer, &c.dst);
        break;
    case Call::Kind::Clip: SDL_RenderSetClipRect(m_renderer, &c.src); break;
    case Call::Kind::NoClip: SDL_RenderSetClipRect(m_renderer, nullptr); break;
    }
}

SdlRenderer::~SdlRenderer()
{
    if (m_snapshot) SDL_DestroyTexture(m_snapshot);
    for (auto& [id, t] : m_textures) SDL_DestroyTexture(t);
    for (auto& [k, t] : m_texts) SDL_DestroyTexture(t.texture);
    for (auto& [k, f] : m_fonts) TTF_CloseFont(f);
}

void SdlRenderer::beginFrame(Color bg)
{
    ++m_frame;
    // Clips left over from an unbalanced push do not carry into the new frame.
    m_clips.clear();
    // Runs while no call of the new frame exists yet. Calls in m_shown may then point to freed
    // textures, which is fine because only their keys, rectangles and colours are read, never
    // their texture pointers.
    trimTextCache();
    m_calls.clear();
    m_recording = true;
    m_drew = false;
    // Each list starts with NoClip and then the clear. endFrame() relies on this: a search
    // backwards for a clip call finds at least this one.
    record({Call::Kind::NoClip});
    Call clear{Call::Kind::Clear};
    clear.colour = {bg.r, bg.g, bg.b, 255};
    record(clear);
}

void SdlRenderer::endFrame()
{
    // A second call without a new beginFrame() does nothing and leaves drewLastFrame() as it was.
    if (!m_recording) return;
    m_recording = false;
    // A still frame leaves here before snapshotPoint(), so it does not push older changes out of
    // that history.
    if (m_shownValid && m_calls == m_shown) {
        m_drew = false;
        return;
    }
    std::size_t from = 0, captureAt = kNoSnapshot;
    if (m_snapsToPixels) {
        // An invalid target counts as changed from the first call. Its snapshot is dropped too, as
        // the texture may have been lost with the target.
        std::size_t change = m_shownValid ? firstChange() : 0;
        if (!m_shownValid) m_snapshotAt = kNoSnapshot;
        std::size_t point = snapshotPoint(change);
        SDL_Rect area{};
        // The snapshot fits this frame only if its calls all come before the first change. The
        // order of the tests matters: changedArea() needs the snapshot's size and areaDrawable()
        // its position.
        if (m_snapshotAt != kNoSnapshot && m_snapshotAt <= change && changedArea(area) && areaDrawable(area)) {
            drawArea(area);
            ++m_framesFromSnapshot;
            ++m_framesInPart;
            // m_shownValid needs no setting on this path: a snapshot position survives to this
            // point only when it was already true.
            m_shown.swap(m_calls);
            m_drew = true;
            ++m_framesDrawn;
            return;
        }
        // Drawing can resume after the snapshot's calls. If a change falls inside them, or the
        // copy fails, the snapshot is forgotten and everything is drawn from call 0.
        if (m_snapshotAt != kNoSnapshot && m_snapshotAt <= change && restoreSnapshot()) from = m_snapshotAt;
        else m_snapshotAt = kNoSnapshot;
        // Worth keeping only when it spares drawing something more than the clear.
        if (point > 2 && point != m_snapshotAt && point >= from) captureAt = point;
    }
    if (from > 0) {
        ++m_framesFromSnapshot;
        // The clip in force at the snapshot point, set by the last clip call before it.
        for (std::size_t i = from; i-- > 0;)
            if (m_calls[i].kind == Call::Kind::Clip || m_calls[i].kind == Call::Kind::NoClip) {
                // Restoring the snapshot brings back pixels but not the clip, so the calls that
                // follow would otherwise draw outside their bounds.
                run(m_calls[i]);
                break;
            }
    }
    for (std::size_t i = from; i < m_calls.size(); ++i) {
        // Taken before call i runs, so the texture holds exactly calls 0 to i - 1. A point before
        // from could not be captured, since the target already starts out with later calls on it.
        if (i == captureAt && takeSnapshot(i)) captureAt = kNoSnapshot;
        run(m_calls[i]);
    }
    // The point may lie past the last call. If 50 calls were shown and this frame has just the
    // first 40 of them, the first change is 40, which the loop never reaches.
    if (captureAt == m_calls.size()) takeSnapshot(captureAt);
    m_shown.swap(m_calls);
    m_shownValid = true;
    m_drew = true;
    ++m_framesDrawn;
}

SDL_Rect SdlRenderer::bounds(const Call& c)
{
    // The pixels a copy or fill can touch: its rectangle as the software renderer cuts it.
    int w = static_cast<int>(c.dst.w), h = static_cast<int>(c.dst.h);
    // A fill 0.4 wide still paints one pixel column, so it counts as 1; a copy that narrow counts
    // as 0 and touches nothing.
    if (c.kind == Call::Kind::Fill) {
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    return {static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), std::max(w, 0), std::max(h, 0)};
}

// Finds one rectangle around all that changed, pairing calls by index. It gives up when the lists
// differ in length or when a changed call is a clip or a clear, since their effect is not limited
// to a rectangle of their own.
bool SdlRenderer::changedArea(SDL_Rect& area) const
{
    if (m_calls.size() != m_shown.size()) return false;
    bool any = false;
    SDL_Rect u{};
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        const Call &now = m_calls[i], &before = m_shown[i];
        if (now == before) continue;
        if (now.kind != before.kind || (now.kind != Call::Kind::Copy && now.kind != Call::Kind::Fill)) return false;
        // The old rectangle counts as well as the new one, because its pixels have to be wiped. A
        // bar at x 20 that shrinks from 100 to 90 wide needs 20 to 120 redrawn.
        for (const Call* c : {&now, &before}) {
            SDL_Rect b = bounds(*c);
            if (b.w <= 0 || b.h <= 0) continue;
            if (!any) u = b;
            else SDL_UnionRect(&u, &b, &u);
            any = true;
        }
    }
    SDL_Rect screen{0, 0, m_snapshotW, m_snapshotH};
    // Parts beyond the target are cut off. False also covers changes that touch no visible pixel;
    // the caller then draws the frame in the usual way.
    return any && SDL_IntersectRect(&u, &screen, &area);
}

bool SdlRenderer::areaDrawable(const SDL_Rect& area) const
{
    // Drawing only inside the area gives the full frame's pixels there, provided no call
    // that crosses the area's edge is stretched: a stretched copy cut by a clip samples its
    // picture differently. Plain copies and fills cut exactly.
    for (std::size_t i = m_snapshotAt; i < m_calls.size(); ++i) {
        const Call& c = m_calls[i];
        // A clear ignores the clip rectangle and would wipe the picture outside the area.
        if (c.kind == Call::Kind::Clear) return false;
        if (c.kind != Call::Kind::Copy) continue;
        SDL_Rect b = bounds(c), inside;
        if (!SDL_IntersectRect(&b, &area, &inside)) continue;
        // A copy wholly inside the area is not cut by it, so it may be stretched.
        if (inside.x == b.x && inside.y == b.y && inside.w == b.w && inside.h == b.h) continue;
        int tw = 0, th = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th);
        // Plain means one texture pixel for one target pixel, with the source inside the texture.
        // Should the query fail, tw and th stay 0 and the copy is refused.
        bool plain = c.src.w == b.w && c.src.h == b.h && c.src.x >= 0 && c.src.y >= 0 && c.src.x + c.src.w <= tw &&
                     c.src.y + c.src.h <= th;
        if (!plain) return false;
    }
    return true;
}

void SdlRenderer::drawArea(const SDL_Rect& area)
{
    auto clipTo = [&](const Call& c) {
        SDL_Rect r = area;
        // Clips are narrowed to the area. One that misses it becomes an empty rectangle and not
        // null, because null would switch clipping off and let calls draw everywhere.
        if (c.kind == Call::Kind::Clip && !SDL_IntersectRect(&c.src, &area, &r)) r = {area.x, area.y, 0, 0};
        SDL_RenderSetClipRect(m_renderer, &r);
    };
    // The area as it stood at the snapshot point, then every later call that reaches it.
    SDL_RenderSetClipRect(m_renderer, &area);
    SDL_SetTextureColorMod(m_snapshot, 255, 255, 255);
    SDL_SetTextureAlphaMod(m_snapshot, 255);
    SDL_RenderCopy(m_renderer, m_snapshot, &area, &area);
    // Finds the clip that was in force when the snapshot was taken, as the calls after it were
    // recorded under that clip.
    for (std::size_t i = m_snapshotAt; i-- > 0;)
        if (m_calls[i].kind == Call::Kind::Clip || m_calls[i].kind == Call::Kind::NoClip) {
            clipTo(m_calls[i]);
            break;
        }
    for (std::size_t i = m_snapshotAt; i < m_calls.size(); ++i) {
        const Call& c = m_calls[i];
        if (c.kind == Call::Kind::Clip || c.kind == Call::Kind::NoClip) {
            clipTo(c);
            continue;
        }
        SDL_Rect b = bounds(c), inside;
        // Calls that miss the area are skipped, but the clip calls above are always followed,
        // since later calls depend on them.
        if (SDL_IntersectRect(&b, &area, &inside)) run(c);
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

// When one list is the beginning of the other, the result is the shorter length.
std::size_t SdlRenderer::firstChange() const
{
    std::size_t n = std::min(m_calls.size(), m_shown.size()), i = 0;
    while (i < n && m_calls[i] == m_shown[i]) ++i;
    return i;
}

// Remembers the last eight changes in a ring and returns the smallest, so the snapshot is usable
// for each of those frames. After changes at 30, 12 and 40 the point is 12, until eight newer ones
// have pushed it out. The 0 recorded for an invalid target works the same way and holds off new
// snapshots for the next seven changed frames.
std::size_t SdlRenderer::snapshotPoint(std::size_t change)
{
    constexpr std::size_t kKept = sizeof m_recentChanges / sizeof m_recentChanges[0];
    m_recentChanges[m_changeCount++ % kKept] = change;
    std::size_t n = std::min(m_changeCount, kKept), point = change;
    for (std::size_t i = 0; i < n; ++i) point = std::min(point, m_recentChanges[i]);
    return point;
}

// Copies the target's present pixels into m_snapshot, so it has to be called between two run()
// calls, at the moment the target shows just the calls before at.
bool SdlRenderer::takeSnapshot(std::size_t at)
{
    int w = 0, h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(m_renderer)) SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    else SDL_GetRendererOutputSize(m_renderer, &w, &h);
    if (w <= 0 || h <= 0) return false;
    // The texture is reused while the size stays the same; a resized target needs a new one
    // because the snapshot is copied pixel for pixel.
    if (!m_snapshot || w != m_snapshotW || h != m_snapshotH) {
        if (m_snapshot) SDL_DestroyTexture(m_snapshot);
        m_snapshot = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!m_snapshot) {
            m_snapshotAt = kNoSnapshot;
            return false;
        }
        // Without blending the copy replaces the target's pixels, alpha included, instead of
        // mixing with what was there.
        SDL_SetTextureBlendMode(m_snapshot, SDL_BLENDMODE_NONE);
        m_snapshotW = w;
        m_snapshotH = h;
    }
    m_snapshotPixels.resize(static_cast<std::size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, m_snapshotPixels.data(), w * 4) != 0 ||
        SDL_UpdateTexture(m_snapshot, nullptr, m_snapshotPixels.data(), w * 4) != 0) {
        // The texture may hold old or partial content now, so no later frame may start from it.
        m_snapshotAt = kNoSnapshot;
        std::vector<std::uint8_t>().swap(m_snapshotPixels);
        return false;
    }
    // The texture holds them now; a still screen should not keep a second copy.
    std::vector<std::uint8_t>().swap(m_snapshotPixels);
    // Set last, once the upload has worked, because this index is what declares the snapshot
    // usable.
    m_snapshotAt = at;
    return true;
}

// Overwrites the whole target and leaves clipping off; the caller has to set the clip again before
// it draws on.
bool SdlRenderer::restoreSnapshot()
{
    if (!m_snapshot) return false;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetTextureColorMod(m_snapshot, 255, 255, 255);
    SDL_SetTextureAlphaMod(m_snapshot, 255);
    SDL_Rect all{0, 0, m_snapshotW, m_snapshotH};
    return SDL_RenderCopy(m_renderer, m_snapshot, &all, &all) == 0;
}

// Makes a picture's texture on first use and keeps it by id. A failure is kept as null, so a bad
// picture is logged once and not tried again each frame.
SDL_Texture* SdlRenderer::textureFor(const Picture& p)
{
    if (auto it = m_textures.find(p.id); it != m_textures.end()) return it->second;
    SDL_Texture* tex = nullptr;
    const int pw = p.pixelsWide(), ph = p.pixelsHigh();
    // SDL trusts the size it is given, so a buffer with fewer than four bytes per pixel is refused
    // here to avoid reading past its end.
    if (p.rgba && pw > 0 && ph > 0 && p.rgba->size() >= static_cast<std::size_t>(pw) * ph * 4) {
        // The surface borrows the pixels without copying them, so the buffer must stay intact
        // until the surface is freed.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba->data()), pw, ph, 32,
                                                            pw * 4, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            tex = SDL_CreateTextureFromSurface(m_renderer, s);
            SDL_FreeSurface(s);
        }
        if (tex) {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            // The buffer was made non-const by the decoder; the Picture only lends it out
            // read-only. Emptying it frees it for every copy (the frames of a sheet too).
            if (m_freePixels) std::vector<std::uint8_t>().swap(const_cast<std::vector<std::uint8_t>&>(*p.rgba));
        }
    }
    if (!tex && m_log) m_log->error("Renderer: cannot make a texture of '" + p.name + "': " + SDL_GetError());
    // With m_freePixels on, this entry is the only copy left: a second upload would find an empty
    // buffer and fail the size test.
    m_textures[p.id] = tex;
    return tex;
}

void SdlRenderer::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint)
{
    if (dst.w <= 0 || dst.h <= 0 || tint.a == 0) return;
    SDL_Texture* tex = textureFor(picture);
    if (!tex) return;
    Call c{Call::Kind::Copy};
    c.texture = tex;
    c.textureKey = picture.id;
    // The part of the picture in its pixels, which may be fewer than its size (a picture
    // decoded at the size the window draws it).
    if (picture.pixelsWide() != picture.width || picture.pixelsHigh() != picture.height) {
        // A picture 200 wide that holds 100 pixels across gives kx 0.5, so a source at x 50 and w
        // 40 reads pixels 25 to 45. The minimum of 1 avoids dividing by zero.
        const float kx = static_cast<float>(picture.pixelsWide()) / std::max(picture.width, 1);
        const float ky = static_cast<float>(picture.pixelsHigh()) / std::max(picture.height, 1);
        c.src = toSdl(Rect{src.x * kx, src.y * ky, src.w * kx, src.h * ky});
    } else {
        c.src = toSdl(src);
    }
    c.dst = snap(toOutput(dst));
    c.colour = {tint.r, tint.g, tint.b, tint.a};
    record(c);
}

void SdlRenderer::fillRect(const Rect& dst, Color c)
{
    if (c.a == 0) return;
    Call call{Call::Kind::Fill};
    call.dst = snap(toOutput(dst));
    call.colour = {c.r, c.g, c.b, c.a};
    record(call);
}

TTF_Font* SdlRenderer::font(int size, bool bold)
{
    auto key = std::make_pair(size, bold);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? m_bold : m_regular).string().c_str(), size);
    // One flag serves all sizes and both weights, so only the first failure is logged. The null is
    // cached below and the file is not opened again for that size and weight.
    if (!f && !m_fontFailed) {
        m_fontFailed = true;
        if (m_log) m_log->error("Renderer: cannot open font " + (bold ? m_bold : m_regular).string() + ": " + TTF_GetError());
    }
    m_fonts[key] = f;
    return f;
}

// Returns the cached texture for a text or renders it, and null if that fails. The pointer stays
// good for the rest of the frame: map entries do not move, and trimming happens in beginFrame().
SdlRenderer::TextTexture* SdlRenderer::textTexture(const std::string& text, int size, bool bold, int wrapWidth,
                                                   TextAlign align)
{
    TextKey key{text, size, bold, wrapWidth, static_cast<int>(align)};
    auto it = m_texts.find(key);
    if (it != m_texts.end()) {
        it->second.lastUse = m_frame;
        return it->second.texture ? &it->second : nullptr;
    }
    TextTexture t;
    t.lastUse = m_frame;
    if (TTF_Font* f = font(size, bold)) {
        // Text is rendered white and coloured by the copy's colour mod, so the colour is not part
        // of the key and a shadow shares the texture of its text.
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = nullptr;
        if (wrapWidth > 0) {
            // The alignment is a setting of the font, which other texts of this size and weight
            // share, so it is set before each wrapped rendering.
            TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                       : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
            s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(wrapWidth));
        } else {
            s = TTF_RenderUTF8_Blended(f, text.c_str(), white);
        }
        if (s) {
            t.texture = SDL_CreateTextureFromSurface(m_renderer, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
            if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            t.key = kTextKeyBit | m_nextTextKey++;
        }
    }
    auto [pos, ok] = m_texts.emplace(key, t);
    (void)ok;
    return pos->second.texture ? &pos->second : nullptr;
}

void SdlRenderer::trimTextCache()
{
    if (m_texts.size() <= kTextCacheLimit) return;
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        // Entries used in the last two frames stay. In frame 10 a text last used in frame 7 goes
        // (9 < 10) and one from frame 8 stays. Adding 2 here avoids subtracting below zero in the
        // first frames.
        if (it->second.lastUse + 2 < m_frame) {
            SDL_DestroyTexture(it->second.texture);
            it = m_texts.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha)
{
    if (text.empty() || alpha <= 0) return;
    int size = std::max(4, static_cast<int>(std::lround(style.size)));
    // At least 1, because a width of 0 tells textTexture() to render a single line.
    int wrap = style.wrap ? std::max(1, static_cast<int>(box.w)) : 0;
    TextTexture* t = textTexture(text, size, style.bold, wrap, style.align);
    if (!t) return;
    float w = static_cast<float>(t->w), h = static_cast<float>(t->h);
    // One-line texts shrink to fit their box rather than spill out of it.
    if (!style.wrap && w > box.w && box.w > 0) {
        // A text of 200 by 40 in a box 100 wide gets k 0.5 and is drawn at 100 by 20, so its
        // proportions hold. The alignment below works with the reduced size.
        float k = box.w / w;
        w *= k;
        h *= k;
    }
    float x = style.align == TextAlign::Left    ? box.x
              : style.align == TextAlign::Right ? box.x + box.w - w
                                                : box.x + (box.w - w) / 2;
    // Wrapped text starts at the top of the box and may run past its bottom; a single line is
    // centred vertically.
    float y = style.wrap ? box.y : box.y + (box.h - h) / 2;
    auto put = [&](float dx, float dy, Color c) {
        Call call{Call::Kind::Copy};
        call.texture = t->texture;
        call.textureKey = t->key;
        call.src = {0, 0, t->w, t->h};
        call.dst = snap(toOutput(Rect{x + dx, y + dy, w, h}));
        // Fades the colour's own alpha: 255 at alpha 0.5 gives 128. The result has to fit a byte,
        // so alpha should not exceed 1.
        call.colour = {c.r, c.g, c.b, static_cast<Uint8>(std::lround(c.a * alpha))};
        record(call);
    };
    if (style.shadow) {
        // The offset grows with the font: 2 at size 32, and 1 at size 16 or below. The shadow is
        // recorded first so that the text covers it.
        float off = std::max(1.f, size / 16.f);
        put(off, off, style.shadowColour);
    }
    put(0, 0, style.colour);
}

void SdlRenderer::applyClip()
{
    if (m_clips.empty()) {
        record({Call::Kind::NoClip});
        return;
    }
    Call c{Call::Kind::Clip};
    // The top entry is already the overlap of all open clips, so it alone is enough.
    c.src = m_clips.back();
    record(c);
}

void SdlRenderer::pushClip(const Rect& r)
{
    // Clips are kept in output coordinates, the same as the rectangles they cut.
    const SDL_FRect o = toOutput(r);
    SDL_Rect c = toSdl(Rect{o.x, o.y, o.w, o.h});
    if (!m_clips.empty()) {
        SDL_Rect out;
        // A clip wholly outside its parent becomes empty, so nothing shows until it is popped.
        if (!SDL_IntersectRect(&m_clips.back(), &c, &out)) out = {c.x, c.y, 0, 0};
        c = out;
    }
    m_clips.push_back(c);
    applyClip();
}

void SdlRenderer::popClip()
{
    // Popping with no clip open is harmless and just records that clipping is off.
    if (!m_clips.empty()) m_clips.pop_back();
    applyClip();
}
