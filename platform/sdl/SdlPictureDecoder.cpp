/*
 * Decodes PNG and JPEG bytes into RGBA pictures, optionally shrinking them on the way. Both public
 * calls end in decodeAt, which first reads the claimed size from the header and refuses bad or
 * oversized pictures before SDL_image allocates anything for them. The decoded surface is then
 * converted to RGBA, whole or row by row through a PictureShrinker. A failure returns null with
 * the reason in error.
 */
#include "platform/sdl/SdlPictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <optional>

#include "platform/ui/PictureShrinker.h"

namespace {

struct Size {
    long width = 0;
    long height = 0;
};

std::uint32_t be32(const std::uint8_t* p)
{
    // The first byte is widened before the shift, because shifting a value of 128 or more by 24
    // would overflow an int.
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
    // The 8-byte signature and the 4-byte chunk length come first, so the type is at 12, the width
    // at 16 and the height at 20, ending at byte 24.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return Size{static_cast<long>(be32(b.data() + 16)), static_cast<long>(be32(b.data() + 20))};
}

// The size in a JPEG's first start-of-frame marker.
std::optional<Size> jpegSize(const std::vector<std::uint8_t>& b)
{
    // Starts after the two-byte start-of-image marker and hops from segment to segment, without
    // looking at the data inside them.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xff) return std::nullopt;
        std::uint8_t marker = b[i + 1];
        // Extra 0xff bytes may pad a marker; stepping by one finds its real code.
        if (marker == 0xff) {
            ++i;
            continue;
        }
        // These markers stand alone, with no length after them to skip by.
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            i += 2;
            continue;
        }
        int length = be16(&b[i + 2]);
        // The length counts its own two bytes, so less than 2 is broken. A length of 16 moves on
        // by 18, marker included.
        if (length < 2) return std::nullopt;
        // 0xc4, 0xc8 and 0xcc fall inside the range but do not start a frame, so their bytes must
        // not be read as a size.
        bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (i + 9 > b.size()) return std::nullopt;
            // After the marker, the length and one precision byte comes the height, and only then
            // the width.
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
    return decodeAt(bytes, 1, error);
}

std::shared_ptr<Picture> SdlPictureDecoder::decodeShrunk(const std::vector<std::uint8_t>& bytes, float scale,
                                                         std::string& error)
{
    // A scale outside 0 to 1, or NaN, fails the test and means full size.
    return decodeAt(bytes, scale > 0 && scale < 1 ? scale : 1, error);
}

std::shared_ptr<Picture> SdlPictureDecoder::decodeAt(const std::vector<std::uint8_t>& bytes, float scale,
                                                     std::string& error)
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
    // A PNG side can claim up to 32 bits. Where long is that narrow, a huge claim turns negative
    // and is caught by the test for zero or less.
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
    // The 1 hands rw over to SDL_image, which closes it on failure too.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) {
        error = std::string("cannot decode picture: ") + IMG_GetError();
        return nullptr;
    }
    // The side limits were checked against the header, so they hold for the surface only if both
    // sizes agree.
    if (loaded->w != claimed->width || loaded->h != claimed->height) {
        error = "picture decoded to a different size than its header says";
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    const int width = loaded->w, height = loaded->h;
    const int outW = PictureShrinker::shrunkSide(width, scale), outH = PictureShrinker::shrunkSide(height, scale);
    // Small pictures (icons, the cells of small sheets) keep every pixel: shrinking them
    // saves little and would blur their edges.
    const bool shrink = (outW < width || outH < height) && width >= kMinShrunkSide && height >= kMinShrunkSide;
    // Palettes and colour keys (a transparent colour becomes alpha 0) need SDL's whole
    // surface conversion; other formats convert straight into the final buffer, or row by
    // row into the shrinker.
    SDL_Surface* source = loaded;
    if (SDL_ISPIXELFORMAT_INDEXED(loaded->format->format) || SDL_HasColorKey(loaded)) {
        // Makes a new surface, so loaded is freed whether or not this worked; from here on source
        // is the one surface to free.
        source = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!source) {
            error = std::string("cannot convert picture to RGBA: ") + SDL_GetError();
            return nullptr;
        }
    }
    std::shared_ptr<std::vector<std::uint8_t>> pixels;
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    const auto* rows = static_cast<const std::uint8_t*>(source->pixels);
    bool converted = true;
    if (shrink) {
        PictureShrinker shrinker(width, height, outW, outH);
        // One row is reused for the whole picture, so a shrunk picture needs no full-size RGBA
        // copy here.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
        const bool rgbaAlready = source->format->format == SDL_PIXELFORMAT_RGBA32;
        for (int y = 0; y < height && converted; ++y) {
            const std::uint8_t* from = rows + static_cast<std::size_t>(y) * source->pitch;
            if (!rgbaAlready)
                converted = SDL_ConvertPixels(width, 1, source->format->format, from, source->pitch,
                                              SDL_PIXELFORMAT_RGBA32, row.data(), width * 4) == 0;
            // After a failed conversion this still adds the stale row, but the loop then ends and
            // the shrinker's pixels are dropped.
            shrinker.addRow(rgbaAlready ? from : row.data());
        }
        // Moved out because the shrinker is destroyed at the end of this block.
        if (converted) pixels = std::make_shared<std::vector<std::uint8_t>>(std::move(shrinker.pixels()));
    } else {
        pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
        converted = SDL_ConvertPixels(width, height, source->format->format, rows, source->pitch, SDL_PIXELFORMAT_RGBA32,
                                      pixels->data(), width * 4) == 0;
    }
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    SDL_FreeSurface(source);
    if (!converted) {
        error = std::string("cannot convert picture to RGBA: ") + SDL_GetError();
        return nullptr;
    }

    auto picture = std::make_shared<Picture>();
    // Width and height stay those of the original even when shrunk; the size of the stored pixels
    // goes into pixelWidth and pixelHeight.
    picture->width = width;
    picture->height = height;
    if (shrink) {
        picture->pixelWidth = outW;
        picture->pixelHeight = outH;
    }
    picture->rgba = std::move(pixels);
    // Taken last, so a failed decode uses up no id.
    picture->id = nextPictureId();
    return picture;
}
