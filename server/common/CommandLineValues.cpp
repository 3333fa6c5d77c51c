#include "server/common/CommandLineValues.h"

#include <charconv>

namespace {
template <typename Number>
bool parseWhole(std::string_view text, Number minValue, Number maxValue, Number& out)
{
    Number v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < minValue || v > maxValue)
        return false;
    out = v;
    return true;
}
}  // namespace

namespace CommandLineValues {

bool parseNumber(std::string_view text, long long minValue, long long maxValue, long long& out)
{
    return parseWhole(text, minValue, maxValue, out);
}

bool parseNumber(std::string_view text, unsigned long long minValue, unsigned long long maxValue,
                 unsigned long long& out)
{
    return parseWhole(text, minValue, maxValue, out);
}

bool parseNumber(std::string_view text, unsigned long long maxValue, unsigned long long& out)
{
    return parseWhole(text, 0ULL, maxValue, out);
}

std::string missingValue(const std::string& argument)
{
    return argument.rfind("--", 0) == 0 ? argument + " needs a value" : "unknown argument: " + argument;
}

}  // namespace CommandLineValues
