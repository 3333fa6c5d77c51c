#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/ui/Image.h"

// One row of a board's image grid (lines or boxes), as the match components hold them.
struct ImageRow {
    std::vector<Image*> item;
};

// The image at (row, col) of a grid of rows, or null where the layout has none.
template <class Row>
Image* imageAt(const std::vector<Row>& grid, int row, int col)
{
    if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= grid.size()) return nullptr;
    const auto& items = grid[static_cast<std::size_t>(row)].item;
    if (static_cast<std::size_t>(col) >= items.size()) return nullptr;
    return items[static_cast<std::size_t>(col)];
}

// Whether two screen objects stand on the same spot; markers are found on boxes this way.
inline bool standsOn(const Node& a, const Node& b)
{
    Vec2 p = a.worldPosition(), q = b.worldPosition();
    return std::fabs(p.x - q.x) < 0.5f && std::fabs(p.y - q.y) < 0.5f;
}
