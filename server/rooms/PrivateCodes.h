#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The codes of private rooms: the numbers 0 to 9999, written in decimal as the game shows them
// ("7", "4821"). Since protocol 5 the server draws them, so that making a room tells nobody
// whether a code they chose was free; names made of digits only are kept for them, so that no
// room of the lobby can stand on (or probe) a private room's code.
namespace PrivateCodes {
constexpr std::uint32_t kCodeCount = 10000;

// Whether a room name has the form of a private room's code: digits only ("0042" too, which a
// friend could type).
bool hasCodeForm(std::string_view name);

// A number drawn uniformly from 0 to n - 1 (n > 0) from the system's cryptographic generator;
// nothing if the generator failed.
std::optional<std::uint32_t> draw(std::uint32_t n);

// A code drawn uniformly among those that taken(code) says are free; nothing when every code
// is taken (or the generator failed).
std::optional<std::string> pickFree(const std::function<bool(const std::string&)>& taken);
}  // namespace PrivateCodes
