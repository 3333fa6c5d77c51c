#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

// What the header of a WAV file says about its sound; lets silent players know how long a
// clip would play without decoding it.
struct WavInfo {
    int formatTag = 0;  // 1 is plain PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint32_t byteRate = 0;
    std::uint32_t dataBytes = 0;

    double seconds() const { return byteRate ? static_cast<double>(dataBytes) / byteRate : 0.0; }

    // Reads the RIFF header and chunk list of the file; nothing when it is not a WAV file.
    static std::optional<WavInfo> read(const std::filesystem::path& path);
};
