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
    // Where one source pixel of an axis lands: `share` 256ths of it in cell `first`, the
    // rest in first + 1.
    struct Span {
        int first = 0;
        std::uint32_t share = 256;
    };
    static std::vector<Span> spans(int from, int to);
    // 1 / the area (in 256ths of a source pixel) each output cell of an axis covers.
    static std::vector<double> inverseAreas(const std::vector<Span>& spans, int to);
    void flushRow(int row);

    int m_w, m_outW, m_outH;
    std::vector<Span> m_columns, m_rows;
    std::vector<double> m_columnAreas, m_rowAreas;
    int m_row = 0;
    // One source row summed across into output columns: colour times alpha, and alpha, each
    // weighted by its share.
    std::vector<std::uint64_t> m_across;
    // Two output rows being summed down, the same four values per pixel.
    std::vector<std::uint64_t> m_sum[2];
    int m_sumRow = 0;  // the output row m_sum[0] holds
    std::vector<std::uint8_t> m_out;
};
