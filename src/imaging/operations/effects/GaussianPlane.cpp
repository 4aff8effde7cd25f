/*
 * Blurs float values with three box blurs in a row whose radii come close to a Gaussian.
 * gaussianBoxRadii picks the radii, and boxLine runs one box as a running sum along a line, with
 * values past the ends counting as zero. gaussianBlurLine applies the boxes to one line.
 * gaussianBlurPlane applies each box along every row and then down every column in strips, and
 * spreads both passes over the thread bands. Each pass writes back into the same vector, so the
 * three boxes compound.
 */
#include "imaging/operations/effects/GaussianPlane.h"

#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>

namespace quarzo::effect_pixels {

namespace {

// One box of radius r along a line of n values (stride apart), zero beyond the ends; `scratch`
// holds n values.
void boxLine(float* values, int n, qsizetype stride, int r, std::vector<double>& scratch) {
    // The results go to scratch because the running sum still reads values ahead of the position
    // being written (i + r + 1) and behind it (i - r).
    scratch.resize(size_t(n));
    double sum = 0;
    // The window of position 0 covers -r..r, and the indices below 0 add nothing. For example,
    // with n = 5 and r = 2 the sum starts as values 0 + 1 + 2.
    for (int i = 0; i <= std::min(r, n - 1); ++i)
        sum += values[qsizetype(i) * stride];
    // Dividing by the full window, even where fewer values exist, is what makes the missing values
    // count as 0.
    const double scale = 1.0 / (2 * r + 1);
    for (int i = 0; i < n; ++i) {
        scratch[size_t(i)] = sum * scale;
        // After writing position i, the value entering the window of i + 1 is added and the one
        // leaving it is taken away.
        if (i + r + 1 < n)
            sum += values[qsizetype(i + r + 1) * stride];
        if (i - r >= 0)
            sum -= values[qsizetype(i - r) * stride];
    }
    for (int i = 0; i < n; ++i)
        values[qsizetype(i) * stride] = float(scratch[size_t(i)]);
}

}  // namespace

std::vector<int> gaussianBoxRadii(double sigma) {
    // The negated test also catches NaN. Zero radii are skipped by both blur functions.
    if (!(sigma > 0))
        return {0, 0, 0};
    constexpr int n = 3;
    // A box of odd width w has variance (w^2 - 1) / 12, so n equal boxes reach sigma^2 at this
    // width.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so that a radius (w - 1) / 2 is whole.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // m is how many boxes take the lower width so that the variances add up to sigma^2. For sigma
    // 2: ideal = sqrt(17) = 4.12, lower = 3 and upper = 5, and m = (48 - 27 - 36 - 9) / -16 = 1.5.
    // lround rounds that to 2, giving radii {1, 1, 2}.
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int smaller = int(std::lround(m));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i)
        radii.push_back(((i < smaller ? lower : upper) - 1) / 2);
    return radii;
}

void gaussianBlurLine(std::vector<float>& line, double sigma) {
    std::vector<double> scratch;
    for (int r : gaussianBoxRadii(sigma))
        if (r > 0)
            boxLine(line.data(), int(line.size()), 1, r, scratch);
}

void gaussianBlurPlane(std::vector<float>& plane, int width, int height, double sigma) {
    for (int r : gaussianBoxRadii(sigma)) {
        if (r <= 0)
            continue;
        // Rows are independent, so each band blurs its own rows with its own scratch.
        forEachRowBand(height, [&](int first, int end) {
            std::vector<double> scratch;
            for (int y = first; y < end; ++y)
                boxLine(plane.data() + qsizetype(y) * width, width, 1, r, scratch);
        });
        // Columns in strips of 64: running sums down a strip, one row of it at a time.
        constexpr int kColumns = 64;
        // For example, width 130 makes 3 strips, and the last one holds 2 columns.
        const int strips = (width + kColumns - 1) / kColumns;
        forEachRowBand(strips, [&](int first, int end) {
            std::vector<double> sums(kColumns);
            // strip holds the results for the same reason scratch does in boxLine: the sums still
            // read rows above and below.
            std::vector<float> strip(size_t(height) * kColumns);
            for (int s = first; s < end; ++s) {
                const int x0 = s * kColumns;
                const int count = std::min(width, x0 + kColumns) - x0;
                const auto at = [&](int y, int i) -> float& {
                    return plane[size_t(y) * size_t(width) + size_t(x0 + i)];
                };
                std::fill(sums.begin(), sums.end(), 0.0);
                for (int y = 0; y <= std::min(r, height - 1); ++y)
                    for (int i = 0; i < count; ++i)
                        sums[size_t(i)] += at(y, i);
                const double scale = 1.0 / (2 * r + 1);
                for (int y = 0; y < height; ++y) {
                    for (int i = 0; i < count; ++i)
                        strip[size_t(y) * kColumns + size_t(i)] = float(sums[size_t(i)] * scale);
                    if (y + r + 1 < height)
                        for (int i = 0; i < count; ++i)
                            sums[size_t(i)] += at(y + r + 1, i);
                    if (y - r >= 0)
                        for (int i = 0; i < count; ++i)
                            sums[size_t(i)] -= at(y - r, i);
                }
                // The strip is written back only once its whole column pass is done.
                for (int y = 0; y < height; ++y)
                    for (int i = 0; i < count; ++i)
                        at(y, i) = strip[size_t(y) * kColumns + size_t(i)];
            }
        });
    }
}

}  // namespace quarzo::effect_pixels
