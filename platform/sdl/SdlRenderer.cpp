#include "platform/sdl/SdlRenderer.h"

#include <cmath>

#include "platform/device/Log.h"

namespace {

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

constexpr std::size_t kTextCacheLimit = 600;

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path regularFont, std::filesystem::path boldFont,
                         Log* log)
    : m_renderer(renderer), m_regular(std::move(regularFont)), m_bold(std::move(boldFont)), m_log(log)
{
    if (!TTF_WasInit()) TTF_Init();
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

SdlRenderer::~SdlRenderer()
{
    for (auto& [id, t] : m_textures) SDL_DestroyTexture(t);
    for (auto& [k, t] : m_texts) SDL_DestroyTexture(t.texture);
    for (auto& [k, f] : m_fonts) TTF_CloseFont(f);
}

void SdlRenderer::beginFrame(Color bg)
{
    ++m_frame;
    m_clips.clear();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(m_renderer);
    trimTextCache();
}

SDL_Texture* SdlRenderer::textureFor(const Picture& p)
{
    if (auto it = m_textures.find(p.id); it != m_textures.end()) return it->second;
    SDL_Texture* tex = nullptr;
    if (p.rgba && p.width > 0 && p.height > 0 &&
        p.rgba->size() >= static_cast<std::size_t>(p.width) * p.height * 4) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba->data()), p.width,
                                                            p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (s) {
            tex = SDL_CreateTextureFromSurface(m_renderer, s);
            SDL_FreeSurface(s);
        }
        if (tex) {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
    }
    if (!tex && m_log) m_log->error("Renderer: cannot make a texture of '" + p.name + "': " + SDL_GetError());
    m_textures[p.id] = tex;
    return tex;
}

void SdlRenderer::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint)
{
    if (dst.w <= 0 || dst.h <= 0 || tint.a == 0) return;
    SDL_Texture* tex = textureFor(picture);
    if (!tex) return;
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    SDL_Rect s = toSdl(src);
    SDL_FRect d = toSdlF(dst);
    SDL_RenderCopyF(m_renderer, tex, &s, &d);
}

void SdlRenderer::fillRect(const Rect& dst, Color c)
{
    if (c.a == 0) return;
    SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
    SDL_FRect d = toSdlF(dst);
    SDL_RenderFillRectF(m_renderer, &d);
}

TTF_Font* SdlRenderer::font(int size, bool bold)
{
    auto key = std::make_pair(size, bold);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont((bold ? m_bold : m_regular).string().c_str(), size);
    if (!f && !m_fontFailed) {
        m_fontFailed = true;
        if (m_log) m_log->error("Renderer: cannot open font " + (bold ? m_bold : m_regular).string() + ": " + TTF_GetError());
    }
    m_fonts[key] = f;
    return f;
}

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
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* s = nullptr;
        if (wrapWidth > 0) {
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
    int wrap = style.wrap ? std::max(1, static_cast<int>(box.w)) : 0;
    TextTexture* t = textTexture(text, size, style.bold, wrap, style.align);
    if (!t) return;
    float w = static_cast<float>(t->w), h = static_cast<float>(t->h);
    // One-line texts shrink to fit their box rather than spill out of it.
    if (!style.wrap && w > box.w && box.w > 0) {
        float k = box.w / w;
        w *= k;
        h *= k;
    }
    float x = style.align == TextAlign::Left    ? box.x
              : style.align == TextAlign::Right ? box.x + box.w - w
                                                : box.x + (box.w - w) / 2;
    float y = style.wrap ? box.y : box.y + (box.h - h) / 2;
    auto put = [&](float dx, float dy, Color c) {
        SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t->texture, static_cast<Uint8>(std::lround(c.a * alpha)));
        SDL_FRect d{x + dx, y + dy, w, h};
        SDL_RenderCopyF(m_renderer, t->texture, nullptr, &d);
    };
    if (style.shadow) {
        float off = std::max(1.f, size / 16.f);
        put(off, off, style.shadowColour);
    }
    put(0, 0, style.colour);
}

void SdlRenderer::applyClip()
{
    if (m_clips.empty()) SDL_RenderSetClipRect(m_renderer, nullptr);
    else SDL_RenderSetClipRect(m_renderer, &m_clips.back());
}

void SdlRenderer::pushClip(const Rect& r)
{
    SDL_Rect c = toSdl(r);
    if (!m_clips.empty()) {
        SDL_Rect out;
        if (!SDL_IntersectRect(&m_clips.back(), &c, &out)) out = {c.x, c.y, 0, 0};
        c = out;
    }
    m_clips.push_back(c);
    applyClip();
}

void SdlRenderer::popClip()
{
    if (!m_clips.empty()) m_clips.pop_back();
    applyClip();
}
