// Filters that work on blocks or move pixels: mosaic, halftone and vibration.

#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/NeighbourhoodRuns.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/operations/filters/VectorClones.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

constexpr int kAllChannels = 7;

// Which samples of a pixel a channel mask selects, for the layout's step. RGB32/ARGB32 hold blue,
// green, red, alpha in memory; gray layouts have one gray (or red = green = blue) only used with
// masks 0 and 7.
std::vector<bool> selectedSamples(int mask, int step) {
    std::vector<bool> selected(size_t(step), false);
    if (step == 1) {
        selected[0] = mask == kAllChannels;
        return selected;
    }
    selected[0] = (mask & 4) != 0;  // blue
    selected[1] = (mask & 2) != 0;  // green
    selected[2] = (mask & 1) != 0;  // red
    return selected;
}

// Runs `blockRow(rows, blockRow)` over the rows of blocks `blockHeight` high, in bands.
template <typename BlockRow>
Result<Image> runOnBlockRows(const Image& working, int blockHeight, const BlockRow& blockRow,
                             ProgressReporter& progress, const QString& source) {
    const QImage& pixels = working.pixels();
    QImage target = createLike(pixels);
    if (target.isNull())
        return outOfMemoryError(source);
    const SampleLayout layout = sampleLayout(pixels.format());
    const int blockRows = int((qint64(pixels.height()) + blockHeight - 1) / blockHeight);
    const bool done = forEachRowBand(
        blockRows,
        [&](int first, int end) {
            for (int b = first; b < end; ++b) {
                if (layout.wordSamples)
                    blockRow(SampleRows<quint16>(pixels, target, layout), b);
                else
                    blockRow(SampleRows<quint8>(pixels, target, layout), b);
            }
        },
        &progress);
    if (!done)
        return cancelledError(source);
    return withPixels(working, std::move(target), working.type());
}

// The image in the type a block filter works in: palettes converted as for neighbourhood
// filters, and gray turned into RGB when `needsColour` (channels treated apart give colour).
Result<Image> blockWorkingImage(const Image& image, bool needsColour) {
    ImageType type = neighbourhoodType(image);
    if (needsColour && (type == ImageType::Gray8 || type == ImageType::Gray16Alpha))
        type = image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24;
    return convertImageType(image, type);
}

// columns[i] += in[i].
template <typename T, typename Sum>
QUARZO_KERNEL_INLINE void addRowOf(const T* __restrict in, Sum* __restrict columns,
                                   qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        columns[i] = Sum(columns[i] + in[i]);
}
QUARZO_VECTOR_CLONES
void addRow(const quint8* in, quint16* columns, qsizetype count) {
    addRowOf(in, columns, count);
}
QUARZO_VECTOR_CLONES
void addRow(const quint8* in, quint32* columns, qsizetype count) {
    addRowOf(in, columns, count);
}
QUARZO_VECTOR_CLONES
void addRow(const quint16* in, quint32* columns, qsizetype count) {
    addRowOf(in, columns, count);
}

// out[i] = (in[i] & keep) | means[i]: the samples a mask keeps, the block means in the others.
template <typename Word>
QUARZO_KERNEL_INLINE void keepOrMeanOf(const Word* __restrict in, const Word* __restrict means,
                                       Word* __restrict out, qsizetype count, Word keep) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = Word((in[i] & keep) | means[i]);
}
QUARZO_VECTOR_CLONES
void keepOrMean(const quint8* in, const quint8* means, quint8* out, qsizetype count, quint8 keep) {
    keepOrMeanOf(in, means, out, count, keep);
}
QUARZO_VECTOR_CLONES
void keepOrMean(const quint16* in, const quint16* means, quint16* out, qsizetype count,
                quint16 keep) {
    keepOrMeanOf(in, means, out, count, keep);
}
QUARZO_VECTOR_CLONES
void keepOrMean(const quint32* in, const quint32* means, quint32* out, qsizetype count,
                quint32 keep) {
    keepOrMeanOf(in, means, out, count, keep);
}
QUARZO_VECTOR_CLONES
void keepOrMean(const quint64* in, const quint64* means, quint64* out, qsizetype count,
                quint64 keep) {
    keepOrMeanOf(in, means, out, count, keep);
}

// Mean of every block in the channels selected, from 64-bit sums.
struct Mosaic {
    int blockWidth;
    int blockHeight;
    std::vector<bool> selected;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int blockRow) const {
        if (rows.layout().step == 4)
            blocks<T, 4>(rows, blockRow);
        else
            blocks<T, 1>(rows, blockRow);
    }

    template <typename T, int Step>
    void blocks(const SampleRows<T>& rows, int blockRow) const {
        const int top = blockRow * blockHeight;
        const int bottom = int(std::min<qint64>(rows.height(), qint64(top) + blockHeight));
        // Byte samples of up to 257 rows sum to at most 65535: 16-bit column sums halve the
        // memory the rows are added into.
        if constexpr (sizeof(T) == 1) {
            if (bottom - top <= 257) {
                blocksSummedIn<T, Step, quint16>(rows, top, bottom);
                return;
            }
        }
        blocksSummedIn<T, Step, quint32>(rows, top, bottom);
    }

    template <typename T, int Step, typename ColumnSum>
    void blocksSummedIn(const SampleRows<T>& rows, int top, int bottom) const {
        // A whole pixel as one word, for the masked writes.
        using Word =
            std::conditional_t<Step == 1, T, std::conditional_t<sizeof(T) == 1, quint32, quint64>>;
        static_assert(sizeof(Word) == sizeof(T) * Step);
        const int width = rows.width();
        const int count = int((qint64(width) + blockWidth - 1) / blockWidth);
        const auto rightOf = [&](int left) {
            return int(std::min<qint64>(width, qint64(left) + blockWidth));
        };
        // Column sums of the block row first (one long vectorisable loop per row; a column of
        // at most 32767 samples fits 32 bits), then the blocks along them.
        const qsizetype samples = rows.samplesPerRow();
        std::vector<ColumnSum> columns(static_cast<size_t>(samples), 0);
        for (int y = top; y < bottom; ++y)
            addRow(rows.source(y), columns.data(), samples);
        // Samples of the selected channels take the mean; a mask keeps the others.
        T keep[Step];
        for (int s = 0; s < Step; ++s)
            keep[s] = selected[size_t(s)] ? T(0) : T(~T(0));
        Word keepWord;
        std::memcpy(&keepWord, keep, sizeof(Word));
        // The means of the block row laid out as one row of pixels, written into every row.
        std::vector<Word> means(static_cast<size_t>(width));
        for (int b = 0; b < count; ++b) {
            const int left = b * blockWidth;
            const int right = rightOf(left);
            quint64 sums[Step] = {};
            for (int x = left; x < right; ++x)
                for (int s = 0; s < Step; ++s)
                    sums[s] += columns[size_t(x) * Step + size_t(s)];
            const quint64 area = quint64(right - left) * quint64(bottom - top);
            T mean[Step];
            for (int s = 0; s < Step; ++s)
                mean[s] = T(((sums[s] + area / 2) / area) & ~quint64(keep[s]));
            Word meanWord;
            std::memcpy(&meanWord, mean, sizeof(Word));
            std::fill(means.begin() + left, means.begin() + right, meanWord);
        }
        for (int y = top; y < bottom; ++y) {
            auto* out = reinterpret_cast<Word*>(rows.target(y));
            if (keepWord == 0)
                std::memcpy(out, means.data(), size_t(width) * sizeof(Word));
            else
                keepOrMean(reinterpret_cast<const Word*>(rows.source(y)), means.data(), out, width,
                           keepWord);
        }
    }
};

// One dark dot per cell, its radius growing with the square root of the darkness of the cell's
// mean and reaching the cell's corners at black.
struct Halftone {
    int cell;
    bool smooth;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int cellRow) const {
        const int step = rows.layout().step;
        const int channels = step == 4 ? 3 : step;
        const double maxValue = double(SampleRows<T>::kMaxValue);
        const int top = cellRow * cell;
        const int bottom = int(std::min<qint64>(rows.height(), qint64(top) + cell));
        const int width = rows.width();
        const int cells = int((qint64(width) + cell - 1) / cell);
        std::vector<quint64> sums(size_t(cells) * size_t(step), 0);
        for (int y = top; y < bottom; ++y) {
            const T* in = rows.source(y);
            for (int x = 0; x < width; ++x)
                for (int s = 0; s < channels; ++s)
                    sums[size_t(x / cell) * size_t(step) + size_t(s)] +=
                        in[qsizetype(x) * step + s];
        }
        // Radius of each cell's dot per channel.
        std::vector<double> radius(sums.size(), 0.0);
        for (int c = 0; c < cells; ++c) {
            const int left = c * cell;
            const int right = int(std::min<qint64>(width, qint64(left) + cell));
            const double area = double(right - left) * double(bottom - top);
            for (int s = 0; s < channels; ++s) {
                const size_t k = size_t(c) * size_t(step) + size_t(s);
                const double darkness = 1.0 - double(sums[k]) / area / maxValue;
                radius[k] = cell / std::numbers::sqrt2 * std::sqrt(std::max(0.0, darkness));
            }
        }
        const double half = cell / 2.0;
        for (int y = top; y < bottom; ++y) {
            const T* in = rows.source(y);
            T* out = rows.target(y);
            const double dy = (y - top) + 0.5 - half;
            for (int x = 0; x < width; ++x) {
                const int c = x / cell;
                const double dx = (x - c * cell) + 0.5 - half;
                const double distance = std::sqrt(dx * dx + dy * dy);
                for (int s = 0; s < channels; ++s) {
                    const double r = radius[size_t(c) * size_t(step) + size_t(s)];
                    double ink;  // 1 inside the dot, 0 outside
                    if (smooth)
                        ink = std::clamp(r - distance + 0.5, 0.0, 1.0);
                    else
                        ink = distance < r ? 1.0 : 0.0;
                    out[qsizetype(x) * step + s] = T(std::lround((1.0 - ink) * maxValue));
                }
                if (step == 4)
                    out[qsizetype(x) * step + 3] = in[qsizetype(x) * step + 3];
            }
        }
    }
};

// A counter-based hash of a position (no state, so any thread gives the same value).
QUARZO_KERNEL_INLINE quint32 positionHash(quint32 x, quint32 y) {
    constexpr quint32 kSeed = 0x5EED1234u;
    quint32 h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ kSeed;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The offsets of pixels first..end-1 of row y: dx in -reach..reach, dy in 0..span-1 (row
// y - reach + dy), from the two halves of the hash.
QUARZO_KERNEL_INLINE void vibrationOffset(quint32 x, quint32 y, int reach, quint32 span,
                                          qint32& dx, qint32& dy) {
    const quint32 h = positionHash(x, y);
    dx = qint32(((h & 0xFFFF) * span) >> 16) - reach;
    dy = qint32(((h >> 16) * span) >> 16);
}

QUARZO_VECTOR_CLONES
void vibrationOffsets(int y, int first, int end, int reach, quint32 span, qint32* dxs,
                      qint32* dys) {
    for (int x = first; x < end; ++x)
        vibrationOffset(quint32(x), quint32(y), reach, span, dxs[x], dys[x]);
}

// The same offsets as byte distances from the first of the rows around row y, for rows that lie
// `rowBytes` apart and pixels whose sources need no mirroring: one load per pixel then.
QUARZO_VECTOR_CLONES
void vibrationSources(int y, int first, int end, int reach, quint32 span, qint64 rowBytes,
                      qint64 pixelBytes, qint64* sources) {
    for (int x = first; x < end; ++x) {
        qint32 dx, dy;
        vibrationOffset(quint32(x), quint32(y), reach, span, dx, dy);
        sources[x] = dy * rowBytes + (x + dx) * pixelBytes;
    }
}

struct Vibration {
    int reach;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        if (rows.layout().step == 4)
            run<T, 4>(rows, first, end);
        else
            run<T, 1>(rows, first, end);
    }

    template <typename T, int Step>
    void run(const SampleRows<T>& rows, int first, int end) const {
        using Word =
            std::conditional_t<Step == 1, T, std::conditional_t<sizeof(T) == 1, quint32, quint64>>;
        // The fourth sample (alpha, or RGB32's constant byte) stays in place.
        Word alpha = 0;
        if constexpr (Step == 4)
            alpha = Word(Word(T(~T(0))) << (3 * 8 * sizeof(T)));
        const quint32 span = quint32(2 * reach + 1);
        const int width = rows.width();
        std::vector<const Word*> around(static_cast<size_t>(span));
        std::vector<qint32> dxs(static_cast<size_t>(width)), dys(static_cast<size_t>(width));
        std::vector<qint64> sources(static_cast<size_t>(width));
        for (int y = first; y < end; ++y) {
            for (int k = 0; k < int(span); ++k)
                around[size_t(k)] = reinterpret_cast<const Word*>(rows.source(y - reach + k));
            const auto* self = reinterpret_cast<const Word*>(rows.source(y));
            auto* out = reinterpret_cast<Word*>(rows.target(y));
            // Pixels inner..innerEnd-1 of a row whose rows around are all inside the image
            // take their sources from one offset each; the others are mirrored as needed.
            const bool rowsInside = y >= reach && y + reach < rows.height();
            const int inner = rowsInside ? std::min(reach, width) : width;
            const int innerEnd = std::max(inner, width - reach);
            const auto mirroring = [&](int from, int to) {
                vibrationOffsets(y, from, to, reach, span, dxs.data(), dys.data());
                for (int x = from; x < to; ++x) {
                    int sx = x + dxs[size_t(x)];
                    if (sx < 0 || sx >= width)
                        sx = SampleRows<T>::mirrored(sx, width);
                    out[x] =
                        Word((around[size_t(dys[size_t(x)])][sx] & ~alpha) | (self[x] & alpha));
                }
            };
            mirroring(0, inner);
            if (inner < innerEnd) {
                const auto* top = reinterpret_cast<const uchar*>(around[0]);
                const qint64 rowBytes =
                    span > 1 ? reinterpret_cast<const uchar*>(around[1]) - top : 0;
                vibrationSources(y, inner, innerEnd, reach, span, rowBytes, qint64(sizeof(Word)),
                                 sources.data());
                for (int x = inner; x < innerEnd; ++x) {
                    Word sample;
                    std::memcpy(&sample, top + sources[size_t(x)], sizeof(Word));
                    out[x] = Word((sample & ~alpha) | (self[x] & alpha));
                }
            }
            mirroring(std::max(inner, innerEnd), width);
        }
    }
};

}  // namespace

Result<Image> mosaicImage(const Image& image, int width, int height, int channelMask,
                          ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Mosaic");
    if (channelMask < 0 || channelMask > kAllChannels)
        return invalidValueError(QStringLiteral("Channel mask must be 0..7"), source);
    if (channelMask == 0)
        return image;
    Result<Image> working = blockWorkingImage(image, channelMask != kAllChannels);
    if (!working)
        return working.error();
    const int blockWidth = std::max(1, width);
    const int blockHeight = std::max(1, height);
    const int step = sampleLayout(working->pixels().format()).step;
    return runOnBlockRows(*working, blockHeight,
                          Mosaic{blockWidth, blockHeight, selectedSamples(channelMask, step)},
                          progress, source);
}

Result<Image> halftoneImage(const Image& image, int dotSize, bool smooth,
                            ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Halftone");
    Result<Image> working = blockWorkingImage(image, false);
    if (!working)
        return working.error();
    // A cell larger than the image holds the whole image.
    const int cell = std::clamp(dotSize, 1, std::max(working->width(), working->height()));
    return runOnBlockRows(*working, cell, Halftone{cell, smooth}, progress, source);
}

Result<Image> vibrationImage(const Image& image, int amount, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Vibration");
    if (amount < 0 || amount > 1000)
        return invalidValueError(QStringLiteral("Vibration amount must be 0..1000"), source);
    const int reach = (amount * 4 + 99) / 100;
    if (reach == 0)
        return image;
    return runOnSamples(image, Vibration{reach}, progress, source);
}

}  // namespace quarzo
