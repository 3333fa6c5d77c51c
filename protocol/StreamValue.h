#pragma once
#include <cstdint>
#include <string>
#include <variant>

// One typed value of a state-stream update, a remote-call argument or instantiation data:
// a 32-bit signed integer, a single-precision float or a text.
using StreamValue = std::variant<std::int32_t, float, std::string>;
