#pragma once
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Picture.h"

class Log;

// Finds and caches the game's pictures. Names are paths under assets/images without
// the extension: "board/dot" is assets/images/board/dot.png.
class Assets {
public:
    Assets(std::filesystem::path root, PictureDecoder* decoder, Log* log);
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // Start-up: begins decoding, on a helper thread, the pictures that the first screen
    // (named key) used the last time, as listed in file, while the window opens; and writes
    // down the ones it asks for this time. A missing or stale list only costs the head start.
    void beginStartupPreload(const std::filesystem::path& file, const std::string& key);
    // The first screen is built: the list is brought up to date and unused pictures dropped.
    void endStartupPreload();

    // The window shows the 720×1280 screen scale times as large; below 1, pictures from
    // now on are decoded that much smaller (the ones big enough to be worth it), at the
    // size they are drawn. Headless screens and tests keep 1: pictures at full size.
    void setDrawScale(float scale);
    float drawScale() const { return m_drawScale.load(); }

    // The picture of that name; a missing or broken file is logged once and drawn as a
    // visible placeholder so that the screen still works.
    PicturePtr picture(const std::string& name);
    // The frames of a sprite sheet laid out as cols × rows cells, row by row.
    std::vector<PicturePtr> sheet(const std::string& name, int cols, int rows);
    // Decodes picture bytes that came from elsewhere (the web, a social network).
    PicturePtr decode(const std::vector<std::uint8_t>& bytes, const std::string& source, std::string& error);

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path soundPath(const std::string& clip) const;
    std::filesystem::path fontPath(bool bold) const;
    // A plain one-colour picture, useful for panels and placeholders.
    static PicturePtr solid(int w, int h, std::uint32_t rgba);

    // Where assets are unless TAVO_ASSETS points elsewhere.
    static std::filesystem::path defaultRoot();

private:
    struct Preload;
    std::shared_ptr<Picture> load(const std::string& name, std::string& error) const;
    std::filesystem::path m_root;
    PictureDecoder* m_decoder;
    Log* m_log;
    std::map<std::string, PicturePtr> m_cache;
    std::unique_ptr<Preload> m_preload;
    std::atomic<float> m_drawScale{1};
};
