/*
 * Paints raw RGB rows pixel by pixel, packs them with zlib and wraps the result in the chunks of a
 * PNG. The figure is the same for everyone, and only the background depends on a hash of the id.
 * Both sides must be at least 1.
 */
#include "server/backend/StandInPicture.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

void putBigEndian(std::string& out, std::uint32_t v)
{
    // PNG wants the high byte first: 300 becomes 00 00 01 2c.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void putChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum also covers the type.
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBigEndian(out, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string standInPicturePng(const std::string& userId, int width, int height)
{
    std::uint32_t h = 2166136261u;
    for (char c : userId) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Seven bits of the hash for each channel give 60 to 187, which leaves the near-white figure
    // visible.
    const unsigned char bg[3] = {static_cast<unsigned char>(60 + (h & 0x7f)), static_cast<unsigned char>(60 + ((h >> 8) & 0x7f)),
                                 static_cast<unsigned char>(60 + ((h >> 16) & 0x7f))};
    const unsigned char fg[3] = {240, 240, 235};

    // Rows of RGB with the filter byte 0 in front of each.
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width - 0.5, v = (y + 0.5) / height;
            // The head is a disc of radius about 0.19 at 38% of the height, the body the upper
            // half of a disc of radius 0.4 centred on the bottom edge.
            const double head = u * u + (v - 0.38) * (v - 0.38);
            const double body = u * u / 0.16 + (v - 1.0) * (v - 1.0) / 0.16;
            const bool person = head < 0.035 || body < 1.0;
            for (int c = 0; c < 3; ++c) raw.push_back(person ? fg[c] : bg[c]);
        }
    }
    // compressBound gives the largest size possible; compress2 then sets packedSize to the real
    // one, and the resize cuts the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return png;
}
