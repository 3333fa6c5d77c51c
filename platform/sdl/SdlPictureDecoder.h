#pragma once
#include "platform/ui/Picture.h"

// Decodes PNG and JPEG bytes (assets, web pictures) with SDL_image; needs no window.
class SdlPictureDecoder : public PictureDecoder {
public:
    SdlPictureDecoder();

    std::shared_ptr<Picture> decode(const std::vector<std::uint8_t>& bytes, std::string& error) override;
    std::shared_ptr<Picture> decodeShrunk(const std::vector<std::uint8_t>& bytes, float scale,
                                          std::string& error) override;

    // Larger pictures are refused before decoding, so a hostile file cannot claim huge memory.
    static constexpr int kMaxSide = 4096;
    static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;
    // decodeShrunk() leaves pictures with a side shorter than this at full size.
    static constexpr int kMinShrunkSide = 64;

private:
    std::shared_ptr<Picture> decodeAt(const std::vector<std::uint8_t>& bytes, float scale, std::string& error);
};
