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
//
// Between beginFrame() and endFrame() the draw calls are only written down, as the SDL
// calls they become. At endFrame() they are compared with the calls that made the picture
// the target already holds: when they match, that picture is still right and nothing is
// drawn. With SDL's software renderer, which snaps every rectangle to whole pixels, calls
// are compared after the same snapping, so a bar that shrinks by a fraction of a pixel
// costs no drawing until a pixel really changes.
//
// With the software renderer a frame that does change is drawn from a snapshot: the
// picture as it stood after the calls every recent frame shared (the background, the
// board), kept in a texture. Only the calls after that point are drawn again. The
// renderer is deterministic, so the result is the picture a full draw makes. When the
// calls that changed cover a small area, only that area is restored and drawn again.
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
    // Draws the frame's calls, unless they would draw the picture the target already holds.
    void endFrame() override;

    // Starts a frame on the colour behind every layout.
    void beginFrame(Color background);
    // Draws the 720×1280 screen into box of the renderer's output, scaled to fit it, and
    // the rest of the output black (a window of another shape). Without it the screen is
    // the output, pixel for pixel. A new box draws the next frame in full.
    void place(const SDL_Rect& box);
    // True when the last endFrame() drew (the target's picture changed).
    bool drewLastFrame() const { return m_drew; }
    // The target lost its picture (a new device, a reset render target): draw the next frame.
    void invalidate()
    {
        m_shownValid = false;
        m_snapshotAt = kNoSnapshot;
    }
    // Frees a picture's pixels once its texture exists, so they are not held twice. Only for
    // the one renderer of a game; others (tests drawing a screen twice) leave this off.
    void setFreePixelsAfterUpload(bool on) { m_freePixels = on; }
    // Frames begun, and frames that really drew, since the renderer was made.
    std::uint64_t framesBegun() const { return m_frame; }
    std::uint64_t framesDrawn() const { return m_framesDrawn; }
    // Drawn frames that started from the snapshot rather than from the clear.
    std::uint64_t framesFromSnapshot() const { return m_framesFromSnapshot; }
    // Of those, frames that drew only the part of the screen that changed.
    std::uint64_t framesInPart() const { return m_framesInPart; }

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
        std::uint64_t key = 0;  // never reused, unlike the texture's address
    };
    // One SDL call of a frame.
    struct Call {
        enum class Kind : std::uint8_t { Clear, Copy, Fill, Clip, NoClip } kind;
        SDL_Texture* texture = nullptr;
        std::uint64_t textureKey = 0;  // what the texture shows
        SDL_Rect src{};                // copy: part of the texture; clip: the clip rectangle
        SDL_FRect dst{};               // copy and fill: the target rectangle
        SDL_Color colour{};            // clear, fill: the colour; copy: colour and alpha mod
        bool operator==(const Call& o) const;
    };
    void record(const Call& c);
    void run(const Call& c);
    // Index of the first call in which m_calls and m_shown differ.
    std::size_t firstChange() const;
    // Where recent frames started to differ; the snapshot is taken there.
    std::size_t snapshotPoint(std::size_t change);
    bool takeSnapshot(std::size_t at);
    bool restoreSnapshot();
    // Drawing just the part of the screen that changed (software renderer).
    static SDL_Rect bounds(const Call& c);
    bool changedArea(SDL_Rect& area) const;
    bool areaDrawable(const SDL_Rect& area) const;
    void drawArea(const SDL_Rect& area);
    SDL_FRect snap(const SDL_FRect& r) const;
    // A rectangle of the logical screen in the renderer's output.
    SDL_FRect toOutput(const Rect& r) const;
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
    std::uint64_t m_framesDrawn = 0;
    std::uint64_t m_framesFromSnapshot = 0;
    std::uint64_t m_framesInPart = 0;
    std::uint64_t m_nextTextKey = 1;
    bool m_fontFailed = false;
    bool m_snapsToPixels = false;  // SDL's software renderer
    bool m_recording = false;
    bool m_freePixels = false;
    bool m_drew = false;
    bool m_shownValid = false;      // m_shown is what the target holds
    bool m_placed = false;          // the screen is drawn into m_box, m_scale times its size
    SDL_Rect m_box{};
    float m_scale = 1;
    std::vector<Call> m_calls;
    std::vector<Call> m_shown;
    static constexpr std::size_t kNoSnapshot = static_cast<std::size_t>(-1);
    SDL_Texture* m_snapshot = nullptr;
    int m_snapshotW = 0, m_snapshotH = 0;
    std::size_t m_snapshotAt = kNoSnapshot;  // calls [0, m_snapshotAt) are in the snapshot
    std::vector<std::uint8_t> m_snapshotPixels;
    std::size_t m_recentChanges[8] = {};
    std::size_t m_changeCount = 0;
};
