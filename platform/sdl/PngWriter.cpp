/*
 * Turns rows of RGBA bytes into a complete PNG in memory, then writes it to disk in one go.
 * writePng filters and deflates the rows, and chunk frames the header, the packed data and the end
 * mark, using put32 for the big-endian numbers. The whole picture is built before the file is
 * opened, so bad arguments or a failed compression leave a file already at that path untouched.
 */
#include "platform/sdl/PngWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The length counts the data alone, while the checksum also covers the four type bytes: the
// 13-byte header is stored with length 13 and a CRC over 17 bytes.
void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size)
{
    put32(out, static_cast<std::uint32_t>(size));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(size + 4));
    put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height, int pitch, std::string& error)
{
    if (!rgba || width <= 0 || height <= 0 || pitch < width * 4) {
        error = "no picture to write";
        return false;
    }
    // Each row: filter type 1 (each byte minus the one four bytes left), which keeps flat
    // colours and gradients small at the fastest compression level.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * pitch;
        std::uint8_t* dst = raw.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        dst[0] = 1;
        std::memcpy(dst + 1, src, 4);
        // The subtraction wraps modulo 256, as PNG expects: 10 after 250 is stored as 16.
        for (std::size_t i = 4; i < rowBytes; ++i) dst[1 + i] = static_cast<std::uint8_t>(src[i] - src[i - 4]);
    }
    // compressBound gives the worst case; compress2 then lowers packedSize to the bytes really
    // used, so packed itself stays longer and IDAT must take packedSize.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
        error = "cannot compress the picture";
        return false;
    }

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filtered, not interlaced
    chunk(file, "IHDR", header.data(), header.size());
    chunk(file, "IDAT", packed.data(), packedSize);
    chunk(file, "IEND", nullptr, 0);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    if (std::fwrite(file.data(), 1, file.size(), f.get()) != file.size() || std::fflush(f.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Closed by hand because the deleter would drop the result, and closing can still report a
    // failed write; release keeps the file from being closed twice.
    if (std::fclose(f.release()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
