/*
 * Shrinks an RGBA picture by averaging areas, in integer sums. The constructor works out which one
 * or two output cells each source column and row falls into, and the inverse weight of each cell.
 * addRow then sums a row across into output columns and down into two running output rows, and
 * flushRow turns a finished sum into bytes. Rows must come in order, and the output is complete
 * only after the last one.
 */
#include "platform/ui/PictureShrinker.h"

#include <algorithm>
#include <cmath>

int PictureShrinker::shrunkSide(int side, float scale)
{
    return std::clamp(static_cast<int>(std::lround(side * static_cast<double>(scale))), 1, std::max(side, 1));
}

std::vector<PictureShrinker::Span> PictureShrinker::spans(int from, int to)
{
    // Source pixel i covers [i, i + 1); output cell o covers [o * ratio, (o + 1) * ratio).
    const double ratio = static_cast<double>(from) / to;
    // A ratio of at least 1 means a pixel touches two cells at most. From 5 to 3 the ratio is
    // 1.667: pixel 1 covers [1, 2) and cell 0 ends at 1.667, so its share is 171 and the other 85
    // go to cell 1.
    std::vector<Span> out(static_cast<std::size_t>(from));
    for (int i = 0; i < from; ++i) {
        int o = std::min(static_cast<int>(i / ratio), to - 1);
        double edge = (o + 1) * ratio;
        Span& s = out[static_cast<std::size_t>(i)];
        s.first = o;
        if (i + 1 > edge && o + 1 < to) s.share = static_cast<std::uint32_t>(std::lround((edge - i) * 256));
    }
    return out;
}

std::vector<double> PictureShrinker::inverseAreas(const std::vector<Span>& spans, int to)
{
    std::vector<double> area(static_cast<std::size_t>(to), 0);
    for (const Span& s : spans) {
        area[static_cast<std::size_t>(s.first)] += s.share;
        // The next cell exists here, because spans() lowers a share only when o + 1 < to.
        if (s.share < 256) area[static_cast<std::size_t>(s.first) + 1] += 256 - s.share;
    }
    for (double& a : area) a = a > 0 ? 1 / a : 0;
    return area;
}

// Members are initialised in the order the class declares them, so the sizes must stay declared
// before the spans, and the spans before the areas made from them. Clamping the output sides to
// the source's keeps the ratio in spans() at 1 or more.
PictureShrinker::PictureShrinker(int width, int height, int outWidth, int outHeight)
    : m_w(std::max(width, 1)), m_outW(std::clamp(outWidth, 1, std::max(width, 1))),
      m_outH(std::clamp(outHeight, 1, std::max(height, 1))), m_columns(spans(m_w, m_outW)),
      m_rows(spans(std::max(height, 1), m_outH)), m_columnAreas(inverseAreas(m_columns, m_outW)),
      m_rowAreas(inverseAreas(m_rows, m_outH)), m_across(static_cast<std::size_t>(m_outW) * 4),
      m_out(static_cast<std::size_t>(m_outW) * m_outH * 4)
{
    for (auto& s : m_sum) s.assign(static_cast<std::size_t>(m_outW) * 4, 0);
}

void PictureShrinker::addRow(const std::uint8_t* rgba)
{
    if (m_row >= static_cast<int>(m_rows.size())) return;
    const Span row = m_rows[static_cast<std::size_t>(m_row++)];
    // The source row starts in a later output row, so the upper sum has all its parts. Write it
    // out, move the lower sum up and clear the other for the row after.
    while (row.first > m_sumRow) {
        flushRow(m_sumRow);
        std::swap(m_sum[0], m_sum[1]);
        std::fill(m_sum[1].begin(), m_sum[1].end(), 0);
        ++m_sumRow;
    }
    // Across: each source pixel, its colour weighted by its alpha, into its one or two
    // columns. Columns only ever move on by one, so the two being summed stay in registers.
    std::uint64_t* across = m_across.data();
    const Span* columns = m_columns.data();
    std::uint64_t cur[4] = {}, next[4] = {};
    int column = 0;
    for (int x = 0; x < m_w; ++x) {
        const std::uint8_t* p = rgba + static_cast<std::size_t>(x) * 4;
        const Span col = columns[x];
        // The finished column is stored, and what spilled into its neighbour becomes the start of
        // the new one.
        if (col.first != column) {
            std::uint64_t* s = across + static_cast<std::size_t>(column) * 4;
            for (int i = 0; i < 4; ++i) {
                s[i] = cur[i];
                cur[i] = next[i];
                next[i] = 0;
            }
            column = col.first;
        }
        const std::uint64_t a = p[3];
        const std::uint64_t v[4] = {a * p[0], a * p[1], a * p[2], a};
        const std::uint64_t k = col.share;
        for (int i = 0; i < 4; ++i) cur[i] += v[i] * k;
        if (k < 256)
            for (int i = 0; i < 4; ++i) next[i] += v[i] * (256 - k);
    }
    for (int i = 0; i < 4; ++i) across[static_cast<std::size_t>(column) * 4 + static_cast<std::size_t>(i)] = cur[i];
    // Down: the row into its one or two output rows.
    const std::size_t n = m_across.size();
    const std::uint64_t k = row.share;
    std::uint64_t* first = m_sum[0].data();
    // An opaque white pixel with full shares adds 255 * 255 * 256 * 256 = 4261478400, so two of
    // them would already overflow 32 bits.
    for (std::size_t i = 0; i < n; ++i) first[i] += k * across[i];
    if (k < 256) {
        std::uint64_t* second = m_sum[1].data();
        for (std::size_t i = 0; i < n; ++i) second[i] += (256 - k) * across[i];
    }
    // No later row will push out the sums still held, so the last source row does it.
    if (m_row == static_cast<int>(m_rows.size())) {
        flushRow(m_sumRow);
        if (m_sumRow + 1 < m_outH) flushRow(m_sumRow + 1);
    }
}

void PictureShrinker::flushRow(int row)
{
    if (row < 0 || row >= m_outH) return;
    const std::uint64_t* sum = m_sum[row == m_sumRow ? 0 : 1].data();
    std::uint8_t* out = m_out.data() + static_cast<std::size_t>(row) * m_outW * 4;
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::min(v + 0.5, 255.0)); };
    const double rowArea = m_rowAreas[static_cast<std::size_t>(row)];
    for (int x = 0; x < m_outW; ++x) {
        const std::uint64_t* s = sum + static_cast<std::size_t>(x) * 4;
        std::uint8_t* o = out + static_cast<std::size_t>(x) * 4;
        // Dividing by the summed alpha undoes the weighting, and the area cancels out. Opaque red
        // averaged with one transparent pixel stays red 255 and gets alpha 128. With no alpha at
        // all there is nothing to divide by.
        if (s[3] > 0) {
            const double perAlpha = 1.0 / static_cast<double>(s[3]);
            o[0] = byte(static_cast<double>(s[0]) * perAlpha);
            o[1] = byte(static_cast<double>(s[1]) * perAlpha);
            o[2] = byte(static_cast<double>(s[2]) * perAlpha);
        } else {
            o[0] = o[1] = o[2] = 0;
        }
        o[3] = byte(static_cast<double>(s[3]) * rowArea * m_columnAreas[static_cast<std::size_t>(x)]);
    }
}
