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
    std::vector<Span> out(static_cast<std::size_t>(from));
    for (int i = 0; i < from; ++i) {
        int o = std::min(static_cast<int>(i / ratio), to - 1);
        double edge = (o + 1) * ratio;
        Span& s = out[static_cast<std::size_t>(i)];
        s.first = o;
        s.share = (i + 1 <= edge || o + 1 >= to) ? 1.f : static_cast<float>(edge - i);
    }
    return out;
}

PictureShrinker::PictureShrinker(int width, int height, int outWidth, int outHeight)
    : m_w(std::max(width, 1)), m_outW(std::clamp(outWidth, 1, std::max(width, 1))),
      m_outH(std::clamp(outHeight, 1, std::max(height, 1))), m_columns(spans(m_w, m_outW)),
      m_rows(spans(std::max(height, 1), m_outH)),
      m_out(static_cast<std::size_t>(m_outW) * m_outH * 4)
{
    for (auto& s : m_sum) s.assign(static_cast<std::size_t>(m_outW) * 5, 0.f);
}

void PictureShrinker::addRow(const std::uint8_t* rgba)
{
    if (m_row >= static_cast<int>(m_rows.size())) return;
    const Span row = m_rows[static_cast<std::size_t>(m_row++)];
    while (row.first > m_sumRow) {
        flushRow(m_sumRow);
        std::swap(m_sum[0], m_sum[1]);
        std::fill(m_sum[1].begin(), m_sum[1].end(), 0.f);
        ++m_sumRow;
    }
    const float rowShares[2] = {row.share, 1 - row.share};
    for (int k = 0; k < 2; ++k) {
        if (rowShares[k] <= 0) continue;
        float* sum = m_sum[k].data();
        for (int x = 0; x < m_w; ++x) {
            const std::uint8_t* p = rgba + static_cast<std::size_t>(x) * 4;
            const Span col = m_columns[static_cast<std::size_t>(x)];
            const float a = p[3];
            const float colShares[2] = {col.share, 1 - col.share};
            for (int j = 0; j < 2; ++j) {
                const float w = rowShares[k] * colShares[j];
                if (w <= 0) continue;
                float* s = sum + static_cast<std::size_t>(col.first + j) * 5;
                const float wa = w * a;
                s[0] += wa * p[0];
                s[1] += wa * p[1];
                s[2] += wa * p[2];
                s[3] += wa;
                s[4] += w;
            }
        }
    }
    if (m_row == static_cast<int>(m_rows.size())) {
        flushRow(m_sumRow);
        if (m_sumRow + 1 < m_outH) flushRow(m_sumRow + 1);
    }
}

void PictureShrinker::flushRow(int row)
{
    if (row < 0 || row >= m_outH) return;
    const float* sum = m_sum[row == m_sumRow ? 0 : 1].data();
    std::uint8_t* out = m_out.data() + static_cast<std::size_t>(row) * m_outW * 4;
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int x = 0; x < m_outW; ++x) {
        const float* s = sum + static_cast<std::size_t>(x) * 5;
        std::uint8_t* o = out + static_cast<std::size_t>(x) * 4;
        if (s[3] > 0) {
            o[0] = byte(s[0] / s[3]);
            o[1] = byte(s[1] / s[3]);
            o[2] = byte(s[2] / s[3]);
        } else {
            o[0] = o[1] = o[2] = 0;
        }
        o[3] = s[4] > 0 ? byte(s[3] / s[4]) : 0;
    }
}
