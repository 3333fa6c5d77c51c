#pragma once

// A position as the room protocol carries it: three 32-bit floats. The protocol has its own
// type so that the server and the client share it without any device or UI header.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
};
