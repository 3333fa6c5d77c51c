#include "platform/sdl/SdlPictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <optional>

namespace {

struct Size {
    long width = 0;
    long height = 0;
};

std::uint32_t be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

int be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

bool isPng(const std::vector<std::uint8_t>& b)
{
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

bool isJpeg(const std::vector<std::uint8_t>& b) { return b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff; }

// The size a PNG's header claims, read before anything is decoded.
std::optional<Size> pngSize(const std::vector<std::uint8_t>& b)
{
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return Size{static_cast<long>(be32(b.data() + 16)), static_cast<long>(be32(b.data() + 20))};
}

// The size in a JPEG's first start-of-frame marker.
std::optional<Size> jpegSize(const std::vector<std::uint8_t>& b)
{
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xff) return std::nullopt;
        std::uint8_t marker = b[i + 1];
        if (marker == 0xff) {
            ++i;
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            i += 2;
            continue;
        }
        int length = be16(&b[i + 2]);
        if (length < 2) return std::nullopt;
        bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (i + 9 > b.size()) return std::nullopt;
            return Size{be16(&b[i + 7]), be16(&b[i + 5])};
        }
        i += 2 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

}  // namespace

SdlPictureDecoder::SdlPictureDecoder() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }

std::shared_ptr<Picture> SdlPictureDecoder::decode(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (bytes.empty()) {
        error = "empty body, not a picture";
        return nullptr;
    }
    if (bytes.size() > kMaxBytes) {
        error = "body of " + std::to_string(bytes.size()) + " bytes is too large for a picture";
        return nullptr;
    }
    std::optional<Size> claimed;
    if (isPng(bytes)) claimed = pngSize(bytes);
    else if (isJpeg(bytes)) claimed = jpegSize(bytes);
    else {
        error = "not a PNG or JPEG picture";
        return nullptr;
    }
    if (!claimed) {
        error = "broken picture header";
        return nullptr;
    }
    if (claimed->width <= 0 || claimed->height <= 0 || claimed->width > kMaxSide || claimed->height > kMaxSide) {
        error = "picture of " + std::to_string(claimed->width) + "x" + std::to_string(claimed->height) +
                " is outside 1x1 to " + std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide);
        return nullptr;
    }

    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = std::string("cannot read picture bytes: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) {
        error = std::string("cannot decode picture: ") + IMG_GetError();
        return nullptr;
    }
    if (loaded->w != claimed->width || loaded->h != claimed->height) {
        error = "picture decoded to a different size than its header says";
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    const int width = loaded->w, height = loaded->h;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
    // Most pictures convert straight into their final buffer. Palettes and colour keys
    // (a transparent colour becomes alpha 0) need SDL's whole surface conversion.
    bool converted = false;
    if (!SDL_ISPIXELFORMAT_INDEXED(loaded->format->format) && !SDL_HasColorKey(loaded)) {
        if (SDL_MUSTLOCK(loaded)) SDL_LockSurface(loaded);
        converted = SDL_ConvertPixels(width, height, loaded->format->format, loaded->pixels, loaded->pitch,
                                      SDL_PIXELFORMAT_RGBA32, pixels->data(), width * 4) == 0;
        if (SDL_MUSTLOCK(loaded)) SDL_UnlockSurface(loaded);
    }
    if (!converted) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) {
            error = std::string("cannot convert picture to RGBA: ") + SDL_GetError();
            SDL_FreeSurface(loaded);
            return nullptr;
        }
        if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels->data() + y * rowBytes, src + static_cast<std::size_t>(y) * rgba->pitch, rowBytes);
        if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    }
    SDL_FreeSurface(loaded);

    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->rgba = std::move(pixels);
    picture->id = nextPictureId();
    return picture;
}
