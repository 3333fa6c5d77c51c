/*
 * Appends values to one buffer as MessagePack, picking the shortest header or number form that
 * fits. An array call writes only the element count, so the caller must then write exactly that
 * many values.
 */
#include "protocol/MessageWriter.h"

#include <cstring>

void MessageWriter::bigEndian(std::uint64_t v, int bytes)
{
    // Highest byte first: 300 in two bytes goes out as 0x01, 0x2C. The cast keeps the low eight
    // bits of each shift.
    for (int i = bytes - 1; i >= 0; --i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

void MessageWriter::array(std::uint32_t size)
{
    if (size <= 15) {
        byte(static_cast<std::uint8_t>(0x90 | size));
    } else if (size <= 0xFFFF) {
        byte(0xdc);
        bigEndian(size, 2);
    } else {
        byte(0xdd);
        bigEndian(size, 4);
    }
}

void MessageWriter::uint(std::uint64_t v)
{
    if (v <= 0x7F) {
        byte(static_cast<std::uint8_t>(v));
    } else if (v <= 0xFF) {
        byte(0xcc);
        bigEndian(v, 1);
    } else if (v <= 0xFFFF) {
        byte(0xcd);
        bigEndian(v, 2);
    } else if (v <= 0xFFFFFFFFu) {
        byte(0xce);
        bigEndian(v, 4);
    } else {
        byte(0xcf);
        bigEndian(v, 8);
    }
}

void MessageWriter::int32(std::int32_t v)
{
    // Non-negative values share the unsigned forms, so 5 is the single byte 0x05 from either
    // method.
    if (v >= 0) return uint(static_cast<std::uint64_t>(v));
    if (v >= -32) {
        // The low byte of -32 to -1 is already the one-byte negative form: -1 gives 0xFF, -32
        // gives 0xE0.
        byte(static_cast<std::uint8_t>(v));
    } else if (v >= -128) {
        byte(0xd0);
        bigEndian(static_cast<std::uint8_t>(v), 1);
    } else if (v >= -32768) {
        byte(0xd1);
        bigEndian(static_cast<std::uint16_t>(v), 2);
    } else {
        byte(0xd2);
        bigEndian(static_cast<std::uint32_t>(v), 4);
    }
}

void MessageWriter::float32(float v)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    // Copies the bit pattern; a cast would convert the number instead, turning 1.5 into 1.
    std::memcpy(&bits, &v, sizeof bits);
    byte(0xca);
    bigEndian(bits, 4);
}

void MessageWriter::boolean(bool v)
{
    byte(v ? 0xc3 : 0xc2);
}

void MessageWriter::text(std::string_view s)
{
    // The length counts bytes, not characters.
    const auto n = static_cast<std::uint32_t>(s.size());
    if (n <= 31) {
        byte(static_cast<std::uint8_t>(0xa0 | n));
    } else if (n <= 0xFF) {
        byte(0xd9);
        bigEndian(n, 1);
    } else if (n <= 0xFFFF) {
        byte(0xda);
        bigEndian(n, 2);
    } else {
        byte(0xdb);
        bigEndian(n, 4);
    }
    m_out.append(s);
}
