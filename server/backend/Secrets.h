#pragma once
#include <cstddef>
#include <string>

// The back-end's secrets and ids: drawn from the system's cryptographic generator, and kept
// only as hashes where they let someone in (session tickets, access tokens, device codes).

// bytes random bytes as lower-case hex (twice as many characters).
std::string randomHex(std::size_t bytes);
// A player id: 16 upper-case hex digits.
std::string newPlayerId();
// A decimal id of 15 digits with no leading zero, as social network user ids look.
std::string newSocialUserId();
// A code a person types: 8 letters without vowels, as "BCDF-GHJK".
std::string newUserCode();
// SHA-256 of text as lower-case hex: what the store keeps instead of a secret.
std::string hashSecret(const std::string& text);
// Compares two texts in time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b);
