#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/ui/Renderer.h"

class Log;

// Draws the UI with an SDL renderer onto the logical 720×1280 screen.
class SdlRenderer : public Renderer {
public:
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path regularFont, std::filesystem::path boldFont, Log* log);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) override;
    void fillRect(const Rect& dst, Color colour) override;
    void drawText(const std::string& text, const Rect& box, const TextStyle& style, float alpha) override;
    void pushClip(const Rect& r) override;
    void popClip() override;

    // Clears the screen to the colour behind every layout.
    void beginFrame(Color background);

private:
    struct TextKey {
        std::string text;
        int size;
        bool bold;
        int wrapWidth;
        int align;
        bool operator<(const TextKey& o) const
        {
            return std::tie(text, size, bold, wrapWidth, align) < std::tie(o.text, o.size, o.bold, o.wrapWidth, o.align);
        }
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::uint64_t lastUse = 0;
    };
    SDL_Texture* textureFor(const Picture& p);
    TTF_Font* font(int size, bool bold);
    TextTexture* textTexture(const std::string& text, int size, bool bold, int wrapWidth, TextAlign align);
    void applyClip();
    void trimTextCache();

    SDL_Renderer* m_renderer;
    std::filesystem::path m_regular, m_bold;
    Log* m_log;
    std::unordered_map<std::uint64_t, SDL_Texture*> m_textures;
    std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    std::map<TextKey, TextTexture> m_texts;
    std::vector<SDL_Rect> m_clips;
    std::uint64_t m_frame = 0;
    bool m_fontFailed = false;
};
