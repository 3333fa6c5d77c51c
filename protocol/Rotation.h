#pragma once

// The orientation of a networked object as a unit quaternion; the default is no rotation.
struct Rotation {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Rotation&) const = default;
};
