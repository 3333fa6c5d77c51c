#pragma once
#include <string>
#include <string_view>

// The values both servers' command lines read the same way.
namespace CommandLineValues {

// A whole decimal number from minValue to maxValue: no sign where it cannot be negative, no
// spaces, nothing after the digits. out is set only when the text is valid.
bool parseNumber(std::string_view text, long long minValue, long long maxValue, long long& out);
bool parseNumber(std::string_view text, unsigned long long minValue, unsigned long long maxValue,
                 unsigned long long& out);
// The same from 0 to maxValue.
bool parseNumber(std::string_view text, unsigned long long maxValue, unsigned long long& out);

// What went wrong with an argument that came last without its value: an option that needs
// one ("--listen needs a value"), or a word that is no option at all ("unknown argument: x").
std::string missingValue(const std::string& argument);

}  // namespace CommandLineValues
