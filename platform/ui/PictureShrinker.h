#pragma once
#include <cstdint>
#include <vector>

// Makes an RGBA picture smaller while it is decoded, one source row at a time, so the
// full-size picture never needs to be held as RGBA. Every output pixel is the average of
// the source area it covers (fractions of pixels at its edges count by their share),
// weighted by alpha, so transparent pixels lend no colour to the edges of a shape.
class PictureShrinker {
public:
    // From width × height to outWidth × outHeight; the output sides are at most the source's.
    PictureShrinker(int width, int height, int outWidth, int outHeight);

    // The next source row, width × 4 bytes of RGBA. Rows come top to bottom.
    void addRow(const std::uint8_t* rgba);
    // The output, outWidth × outHeight × 4 bytes, once every row was added.
    std::vector<std::uint8_t>& pixels() { return m_out; }

    int outWidth() const { return m_outW; }
    int outHeight() const { return m_outH; }

    // The side of a picture shown scale times smaller: at least 1, never more than side.
    static int shrunkSide(int side, float scale);

private:
    // Where one source pixel of an axis lands: its share first in cell `first`, then the
    // rest in first + 1.
    struct Span {
        int first = 0;
        float share = 1;
    };
    static std::vector<Span> spans(int from, int to);
    void flushRow(int row);

    int m_w, m_outW, m_outH;
    std::vector<Span> m_columns, m_rows;
    int m_row = 0;
    // Two output rows being summed: alpha-weighted colour, alpha and area, per pixel.
    std::vector<float> m_sum[2];
    int m_sumRow = 0;  // the output row m_sum[0] holds
    std::vector<std::uint8_t> m_out;
};
