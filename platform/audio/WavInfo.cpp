/*
 * Reads the format and sample data size of a WAV file without loading the samples. After the
 * 12-byte header it walks from chunk to chunk, keeps the fields of "fmt " and returns at the first
 * "data" chunk, which must come later. Every other ending gives an empty result.
 */
#include "platform/audio/WavInfo.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

std::uint32_t le32(const unsigned char* p)
{
    // The bytes 44 AC 00 00 (hex) give 44100. The top byte is made unsigned first because 128 or
    // more, shifted by 24, does not fit in a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

int le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

std::optional<WavInfo> WavInfo::read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    auto fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(0, in.tellg()));
    in.seekg(0);

    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;

    WavInfo info;
    bool haveFormat = false;
    std::uint64_t pos = 12;
    // A few dozen chunks at most in any real file; the cap keeps a hostile one cheap.
    for (int chunk = 0; chunk < 64 && pos + 8 <= fileSize; ++chunk) {
        unsigned char ch[8];
        in.seekg(static_cast<std::streamoff>(pos));
        if (!in.read(reinterpret_cast<char*>(ch), sizeof ch)) break;
        std::uint32_t size = le32(ch + 4);
        // The loop condition keeps body within the file, so fileSize - body cannot wrap below
        // zero.
        std::uint64_t body = pos + 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            // A longer format chunk is accepted: its first 16 bytes are read and the rest is
            // skipped by size.
            if (size < sizeof fmt || !in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return std::nullopt;
            info.formatTag = le16(fmt);
            info.channels = le16(fmt + 2);
            info.sampleRate = static_cast<int>(le32(fmt + 4));
            info.byteRate = le32(fmt + 8);
            info.bitsPerSample = le16(fmt + 14);
            if (info.channels < 1 || info.channels > 8 || info.sampleRate < 1 || info.sampleRate > 384000)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            // Streamed files may leave the size open; the file's end bounds it.
            info.dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, fileSize - body));
            return info;
        }
        // Chunks are padded to an even length: with size 5 and body at 20, the next one starts at
        // 26.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}
