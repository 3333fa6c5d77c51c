/*
 * Small value types for layout and drawing, compared field by field, and the logical screen size.
 */
#pragma once
#include <algorithm>
#include <cstdint>

struct Vec2 {
    float x = 0, y = 0;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
};

// A rectangle in logical screen pixels, y growing downwards.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    // The right and bottom edges are outside, so rectangles side by side never both claim a point
    // on their shared edge.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 centre() const { return {x + w / 2, y + h / 2}; }
    Rect intersect(const Rect& o) const
    {
        float l = std::max(x, o.x), t = std::max(y, o.y);
        float r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
        // Rectangles apart get size 0, not a negative one: spans 0 to 10 and 20 to 30 give l = 20,
        // r = 10, width 0.
        return {l, t, std::max(0.f, r - l), std::max(0.f, b - t)};
    }
    bool operator==(const Rect&) const = default;
};

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
    static constexpr Color rgb(std::uint32_t hex, std::uint8_t alpha = 255)
    {
        // Each cast keeps the low 8 bits, so 0x336699 gives 51, 102, 153.
        return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                static_cast<std::uint8_t>(hex), alpha};
    }
};

// The logical portrait screen every layout is made for; windows letterbox it.
constexpr float kScreenWidth = 720;
constexpr float kScreenHeight = 1280;
