/*
 * Draws bytes from OpenSSL and shapes them into ids, codes and secrets, and hashes and compares
 * such texts. All randomness comes through one helper that throws when the generator fails, so a
 * caller never gets a partly random value. Nothing is kept between calls.
 */
#include "server/backend/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

std::vector<unsigned char> randomBytes(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes from the system");
    return bytes;
}

std::string hex(const unsigned char* data, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// A random number below bound, without the bias of a plain modulo.
unsigned uniformBelow(unsigned bound)
{
    // bound must be 1 to 256. For 10 the limit is 250: a byte from 250 to 255 is drawn again,
    // since keeping it would make 0 to 5 likelier than 6 to 9.
    const unsigned limit = 256 - 256 % bound;
    for (;;) {
        unsigned char b = randomBytes(1)[0];
        if (b < limit) return b % bound;
    }
}

}  // namespace

std::string randomHex(std::size_t bytes)
{
    auto data = randomBytes(bytes);
    return hex(data.data(), data.size());
}

std::string newPlayerId()
{
    std::string id = randomHex(8);
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

std::string newSocialUserId()
{
    std::string id(1, static_cast<char>('1' + uniformBelow(9)));
    while (id.size() < 15) id += static_cast<char>('0' + uniformBelow(10));
    return id;
}

std::string newUserCode()
{
    // With 20 letters, 8 draws give 20^8, about 25.6 billion codes.
    static const std::string letters = "BCDFGHJKLMNPQRSTVWXZ";
    std::string code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) code += '-';
        code += letters[uniformBelow(static_cast<unsigned>(letters.size()))];
    }
    return code;
}

std::string hashSecret(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(digest, length);
}

bool sameSecret(const std::string& a, const std::string& b)
{
    // The sizes must be compared first, because CRYPTO_memcmp reads a.size() bytes from both
    // texts.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
