#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Writes the MessagePack subset the room protocol uses, in its shortest form. Floats always go
// out as 32-bit floats, even whole ones, so a reader that expects a float gets a float.
class MessageWriter {
public:
    void array(std::uint32_t size);
    void uint(std::uint64_t v);
    void int32(std::int32_t v);
    void float32(float v);
    void boolean(bool v);
    void text(std::string_view s);
    std::string take() { return std::move(m_out); }

private:
    void byte(std::uint8_t b) { m_out.push_back(static_cast<char>(b)); }
    void bigEndian(std::uint64_t v, int bytes);
    std::string m_out;
};
