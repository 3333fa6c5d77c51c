#include "server/rooms/PrivateCodes.h"

#include <openssl/rand.h>

#include <limits>
#include <vector>

namespace PrivateCodes {

bool hasCodeForm(std::string_view name)
{
    if (name.empty()) return false;
    for (const char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::uint32_t> draw(std::uint32_t n)
{
    if (n == 0) return std::nullopt;
    // Draws at or past the last whole multiple of n are drawn again, so that every remainder is
    // equally likely.
    constexpr std::uint64_t kRange = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    const std::uint64_t limit = kRange - kRange % n;
    for (;;) {
        unsigned char bytes[4];
        if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
        const std::uint64_t value = std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 |
                                    std::uint64_t{bytes[2]} << 16 | std::uint64_t{bytes[3]} << 24;
        if (value < limit) return static_cast<std::uint32_t>(value % n);
    }
}

std::optional<std::string> pickFree(const std::function<bool(const std::string&)>& taken)
{
    // A uniform draw that is drawn again while it lands on a taken code is uniform among the
    // free ones. While most codes are free that ends in a draw or two; once a few dozen draws
    // have all landed on taken codes, the free ones are listed and one of them drawn.
    constexpr int kDraws = 48;
    for (int i = 0; i < kDraws; ++i) {
        const auto n = draw(kCodeCount);
        if (!n) return std::nullopt;
        std::string code = std::to_string(*n);
        if (!taken(code)) return code;
    }
    std::vector<std::uint32_t> free;
    for (std::uint32_t n = 0; n < kCodeCount; ++n)
        if (!taken(std::to_string(n))) free.push_back(n);
    if (free.empty()) return std::nullopt;
    const auto index = draw(static_cast<std::uint32_t>(free.size()));
    if (!index) return std::nullopt;
    return std::to_string(free[*index]);
}

}  // namespace PrivateCodes
