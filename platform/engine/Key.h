#pragma once
#include <optional>
#include <string_view>

// The keys the game listens to, whatever keyboard the platform has.
enum class Key { Left, Right, Up, Down, Enter, Space };

// The key's name in scripts: left, right, up, down, enter, space.
inline std::optional<Key> keyFromName(std::string_view name)
{
    if (name == "left") return Key::Left;
    if (name == "right") return Key::Right;
    if (name == "up") return Key::Up;
    if (name == "down") return Key::Down;
    if (name == "enter") return Key::Enter;
    if (name == "space") return Key::Space;
    return std::nullopt;
}
