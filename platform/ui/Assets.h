#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Picture.h"

class Log;

// Finds and caches the game's pictures. Names are paths under assets/images without
// the extension: "board/dot" is assets/images/board/dot.png.
class Assets {
public:
    Assets(std::filesystem::path root, PictureDecoder* decoder, Log* log);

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
    std::filesystem::path m_root;
    PictureDecoder* m_decoder;
    Log* m_log;
    std::map<std::string, PicturePtr> m_cache;
};
