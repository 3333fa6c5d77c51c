#pragma once
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Small media files made on the spot, so tests do not depend on the game's own assets.
namespace testmedia {

inline void put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}

inline void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

inline void put32be(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

// A 16-bit PCM WAV file holding a quiet 440 Hz tone.
inline void writeWav(const std::filesystem::path& path, double seconds, int rate = 44100, int channels = 1)
{
    auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    std::uint32_t dataBytes = frames * channels * 2;
    std::string s = "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * channels * 2);
    put16(s, channels * 2);
    put16(s, 16);
    s += "data";
    put32(s, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 440 * i / rate));
        for (int c = 0; c < channels; ++c) put16(s, static_cast<std::uint16_t>(v));
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << s;
}

inline std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline void pngChunk(std::string& png, const char* type, const std::string& body)
{
    put32be(png, static_cast<std::uint32_t>(body.size()));
    std::string typed = std::string(type, 4) + body;
    png += typed;
    put32be(png, crc32(typed));
}

// An RGBA PNG (rows of width × 4 bytes), compressed with stored deflate blocks. The width
// and height written in the header can be overridden to make lying files.
inline std::vector<std::uint8_t> makePng(int width, int height, const std::vector<std::uint8_t>& rgba,
                                         int headerWidth = 0, int headerHeight = 0)
{
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4,
                   static_cast<std::size_t>(width) * 4);
    }
    std::string z = "\x78\x01";
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        std::size_t len = std::min<std::size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + len >= raw.size() ? 1 : 0);
        put16(z, static_cast<unsigned>(len));
        put16(z, static_cast<unsigned>(~len & 0xffff));
        z.append(raw, at, len);
        if (raw.empty()) break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    put32be(z, (b << 16) | a);

    std::string ihdr;
    put32be(ihdr, static_cast<std::uint32_t>(headerWidth ? headerWidth : width));
    put32be(ihdr, static_cast<std::uint32_t>(headerHeight ? headerHeight : height));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", "");
    return {png.begin(), png.end()};
}

}  // namespace testmedia
