#include "platform/ui/Assets.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/device/Log.h"

std::uint64_t nextPictureId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

Assets::Assets(std::filesystem::path root, PictureDecoder* decoder, Log* log)
    : m_root(std::move(root)), m_decoder(decoder), m_log(log)
{
}

std::filesystem::path Assets::defaultRoot()
{
    if (const char* env = std::getenv("TAVO_ASSETS"); env && *env) return env;
    return TAVO_ASSET_DIR;
}

PicturePtr Assets::solid(int w, int h, std::uint32_t rgba)
{
    auto p = std::make_shared<Picture>();
    p->name = "solid";
    p->width = w;
    p->height = h;
    auto px = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px->size(); i += 4) {
        (*px)[i] = static_cast<std::uint8_t>(rgba >> 24);
        (*px)[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
        (*px)[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
        (*px)[i + 3] = static_cast<std::uint8_t>(rgba);
    }
    p->rgba = std::move(px);
    p->id = nextPictureId();
    return p;
}

PicturePtr Assets::picture(const std::string& name)
{
    if (auto it = m_cache.find(name); it != m_cache.end()) return it->second;
    auto path = m_root / "images" / (name + ".png");
    std::ifstream in(path, std::ios::binary);
    std::string error;
    std::shared_ptr<Picture> pic;
    if (!in) {
        error = "cannot open file";
    } else {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (m_decoder) pic = m_decoder->decode(bytes, error);
        else error = "no picture decoder";
    }
    PicturePtr result;
    if (pic) {
        pic->name = name;
        result = pic;
    } else {
        if (m_log) m_log->error("Assets: picture '" + name + "' (" + path.string() + "): " + error);
        auto ph = std::make_shared<Picture>(*solid(16, 16, 0xff00ffff));
        ph->name = name;
        result = ph;
    }
    m_cache[name] = result;
    return result;
}

std::vector<PicturePtr> Assets::sheet(const std::string& name, int cols, int rows)
{
    std::vector<PicturePtr> frames;
    auto whole = picture(name);
    if (cols <= 0 || rows <= 0) return frames;
    float fw = static_cast<float>(whole->width) / cols, fh = static_cast<float>(whole->height) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto f = std::make_shared<Picture>(*whole);
            f->source = Rect{c * fw, r * fh, fw, fh};
            frames.push_back(f);
        }
    return frames;
}

PicturePtr Assets::decode(const std::vector<std::uint8_t>& bytes, const std::string& source, std::string& error)
{
    if (!m_decoder) {
        error = "no picture decoder";
        return nullptr;
    }
    auto p = m_decoder->decode(bytes, error);
    if (p) p->name = source;
    return p;
}

std::filesystem::path Assets::soundPath(const std::string& clip) const
{
    return m_root / "sounds" / (clip + ".wav");
}

std::filesystem::path Assets::fontPath(bool bold) const
{
    return m_root / "fonts" / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}
