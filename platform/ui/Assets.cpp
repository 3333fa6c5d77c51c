/*
 * Loads pictures by name from the assets folder, caches them, and puts a coloured square in place
 * of one that cannot be loaded. To shorten the first screen, beginStartupPreload() decodes the
 * pictures listed by an earlier run on a helper thread, picture() collects them while noting what
 * is really asked for, and endStartupPreload() saves that as the next list. The helper shares only
 * finished results with the caller, under the Preload's mutex. Sound and font paths are merely put
 * together here.
 */
#include "platform/ui/Assets.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/device/Log.h"

// Ids start at 1 and count up; the atomic counter keeps two threads from drawing the same one.
std::uint64_t nextPictureId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

namespace {

// A name from the start-up list on disk: plain picture names only, never a way out of
// the images folder.
bool plainPictureName(const std::string& n)
{
    // The dot is not among the allowed characters, so "hud/coin" passes but "hud/coin.png" does
    // not; load() adds the extension itself.
    if (n.empty() || n.size() > 200 || n.front() == '/' || n.find("..") != std::string::npos) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '/';
    });
}

}  // namespace

// The helper thread's work and what it has finished, handed over under the mutex.
struct Assets::Preload {
    std::filesystem::path file;
    std::string key;
    // Complete before the worker starts and unchanged afterwards, so both threads read it without
    // the lock.
    std::vector<std::string> names;  // being decoded, in order
    // Not touched by the worker, so it needs no lock either.
    std::vector<std::string> used;   // asked for by the first screen
    std::mutex mutex;
    std::condition_variable ready;
    // Guarded by the mutex, as is finished. A failed load is stored too, as a null picture with
    // its error text.
    std::map<std::string, std::pair<std::shared_ptr<Picture>, std::string>> done;
    bool finished = false;
    std::thread worker;
    // Destroying a std::thread that is still joinable ends the program, and the worker uses these
    // fields until it returns.
    ~Preload()
    {
        if (worker.joinable()) worker.join();
    }
};

Assets::Assets(std::filesystem::path root, PictureDecoder* decoder, Log* log)
    : m_root(std::move(root)), m_decoder(decoder), m_log(log)
{
}

// Defined here, where Preload is a complete type, as m_preload needs that to delete it.
Assets::~Assets() = default;

// The file holds "screen " plus the key on its first line, then one name per line. With a missing
// file or another key nothing is decoded, but the Preload still exists, so picture() records names
// for a new list.
void Assets::beginStartupPreload(const std::filesystem::path& file, const std::string& key)
{
    if (m_preload || !m_decoder) return;
    m_preload = std::make_unique<Preload>();
    Preload& p = *m_preload;
    p.file = file;
    p.key = key;
    std::ifstream in(file);
    std::string line;
    if (in && std::getline(in, line) && line == "screen " + key) {
        // Reads at most 64 names; repeated ones are dropped, so each picture is decoded once.
        while (std::getline(in, line) && p.names.size() < 64)
            if (plainPictureName(line) && std::find(p.names.begin(), p.names.end(), line) == p.names.end())
                p.names.push_back(line);
    }
    if (p.names.empty()) {
        p.finished = true;
        return;
    }
    // The reference p stays valid when endStartupPreload() moves the pointer, because the Preload
    // itself stays where it is on the heap.
    p.worker = std::thread([this, &p] {
        for (const auto& name : p.names) {
            std::string error;
            // Decoded outside the lock, so picture() can fetch finished pictures meanwhile.
            auto pic = load(name, error);
            std::lock_guard lock(p.mutex);
            p.done[name] = {std::move(pic), std::move(error)};
            p.ready.notify_all();
        }
        std::lock_guard lock(p.mutex);
        p.finished = true;
        p.ready.notify_all();
    });
}

// Waits for the helper to finish, then drops the decoded pictures that nobody asked for. From here
// on picture() loads directly.
void Assets::endStartupPreload()
{
    if (!m_preload) return;
    auto p = std::move(m_preload);
    if (p->worker.joinable()) p->worker.join();
    // The order counts as well: the same names asked for in another order rewrite the list, so the
    // next run decodes them in that order.
    if (p->used == p->names) return;
    // Written aside and moved into place, so a cut-off write leaves the old list or none.
    std::error_code ec;
    std::filesystem::create_directories(p->file.parent_path(), ec);
    auto tmp = p->file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "screen " << p->key << "\n";
        for (const auto& n : p->used) out << n << "\n";
        // The flush brings write errors, such as a full disk, to light before the old list is
        // replaced.
        if (!out.flush()) {
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, p->file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

// Runs on the helper thread as well as in picture(), so it changes no member and reports failure
// only through error and a null result.
std::shared_ptr<Picture> Assets::load(const std::string& name, std::string& error) const
{
    auto path = m_root / "images" / (name + ".png");
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open file";
        return nullptr;
    }
    // Read in one go: the size first, then every byte.
    const std::streamoff size = in.tellg();
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    // A failed tellg() gives -1 and is caught here. An empty file passes, and it is left to the
    // decoder to judge.
    if (size < 0 || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "cannot read file";
        return nullptr;
    }
    if (!m_decoder) {
        error = "no picture decoder";
        return nullptr;
    }
    const float scale = m_drawScale.load();
    if (scale < 1) return m_decoder->decodeShrunk(bytes, scale, error);
    return m_decoder->decode(bytes, error);
}

// A scale of 0.5 is kept, while 0.97, 0 and negative values become 1, meaning full size. Pictures
// already in the cache keep the size they were decoded at.
void Assets::setDrawScale(float scale)
{
    // Shrinking by a few per cent saves little and only blurs.
    m_drawScale.store(scale > 0 && scale < 0.95f ? scale : 1.f);
}

std::filesystem::path Assets::defaultRoot()
{
    if (const char* env = std::getenv("TAVO_ASSETS"); env && *env) return env;
    return TAVO_ASSET_DIR;
}

// The colour's highest byte is red and its lowest alpha, so 0xff00ffff is opaque magenta.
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

// The result is not null: a failure gives the placeholder. That is cached too, so a missing file
// is logged once and not tried again.
PicturePtr Assets::picture(const std::string& name)
{
    if (auto it = m_cache.find(name); it != m_cache.end()) return it->second;
    std::string error;
    std::shared_ptr<Picture> pic;
    bool preloaded = false;
    if (m_preload) {
        Preload& p = *m_preload;
        if (std::find(p.used.begin(), p.used.end(), name) == p.used.end()) p.used.push_back(name);
        if (std::find(p.names.begin(), p.names.end(), name) != p.names.end()) {
            std::unique_lock lock(p.mutex);
            // Waits for this one name rather than the whole list. The finished flag ends the wait
            // if the name has no entry left to come.
            p.ready.wait(lock, [&] { return p.finished || p.done.count(name); });
            if (auto it = p.done.find(name); it != p.done.end()) {
                pic = std::move(it->second.first);
                error = std::move(it->second.second);
                p.done.erase(it);
                // Set for a failed preload too, so the file is not read a second time and the
                // helper's error text reaches the log.
                preloaded = true;
            }
        }
    }
    if (!preloaded) pic = load(name, error);
    PicturePtr result;
    if (pic) {
        pic->name = name;
        result = pic;
    } else {
        auto path = m_root / "images" / (name + ".png");
        if (m_log) m_log->error("Assets: picture '" + name + "' (" + path.string() + "): " + error);
        auto ph = std::make_shared<Picture>(*solid(16, 16, 0xff00ffff));
        ph->name = name;
        result = ph;
    }
    m_cache[name] = result;
    return result;
}

// Frames run row by row and differ only in their source rectangle. A 256 by 128 sheet with 4
// columns and 2 rows has 64 by 64 cells, and frame 5 starts at (64, 64).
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

// Decodes at full size whatever the draw scale, and does not cache. Failure gives null with the
// error set, not the placeholder.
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
