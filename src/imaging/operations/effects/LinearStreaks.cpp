#include "imaging/operations/effects/LinearStreaks.h"
#include "imaging/operations/effects/SampleKernels.h"

#include "imaging/operations/filters/VectorClones.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarzo::effect_pixels {

namespace {

// Lines taken together in one pass: their samples at one major-axis index lie side by side in
// the pass's buffer, so that moving a window along all of them is one contiguous loop.
constexpr int kLinesPerPass = 32;
// How far ahead the pixels of a row are fetched into the cache.
constexpr int kPrefetchRows = 4;

template <typename U, typename T>
QUARZO_KERNEL_INLINE void addSamples(U* __restrict sums, const T* __restrict in, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        sums[i] += in[i];
}
template <typename U, typename T>
QUARZO_KERNEL_INLINE void subtractSamples(U* __restrict sums, const T* __restrict in, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        sums[i] -= in[i];
}
QUARZO_VECTOR_CLONES void addSamples(quint32* sums, const quint8* in, qsizetype n) {
    addSamples<quint32, quint8>(sums, in, n);
}
QUARZO_VECTOR_CLONES void addSamples(quint32* sums, const quint16* in, qsizetype n) {
    addSamples<quint32, quint16>(sums, in, n);
}
QUARZO_VECTOR_CLONES void addSamples(quint64* sums, const quint8* in, qsizetype n) {
    addSamples<quint64, quint8>(sums, in, n);
}
QUARZO_VECTOR_CLONES void addSamples(quint64* sums, const quint16* in, qsizetype n) {
    addSamples<quint64, quint16>(sums, in, n);
}
QUARZO_VECTOR_CLONES void subtractSamples(quint32* sums, const quint8* in, qsizetype n) {
    subtractSamples<quint32, quint8>(sums, in, n);
}
QUARZO_VECTOR_CLONES void subtractSamples(quint32* sums, const quint16* in, qsizetype n) {
    subtractSamples<quint32, quint16>(sums, in, n);
}
QUARZO_VECTOR_CLONES void subtractSamples(quint64* sums, const quint8* in, qsizetype n) {
    subtractSamples<quint64, quint8>(sums, in, n);
}
QUARZO_VECTOR_CLONES void subtractSamples(quint64* sums, const quint16* in, qsizetype n) {
    subtractSamples<quint64, quint16>(sums, in, n);
}

// Rounded means of samples [first, end) with a count each, as the truncated double quotient of
// (sum + count / 2) / count: integers below 2^53, so it is the integer quotient.
template <typename T, typename U>
QUARZO_KERNEL_INLINE void cutMeans(const U* __restrict sums, const qint32* __restrict counts,
                                   T* __restrict out, qsizetype first, qsizetype end) {
    for (qsizetype s = first; s < end; ++s)
        out[s] = T(qint64((double(sums[s]) + double(counts[s] >> 1)) / double(counts[s])));
}
QUARZO_VECTOR_CLONES void cutMeans(const quint32* sums, const qint32* counts, quint8* out,
                                   qsizetype first, qsizetype end) {
    cutMeans<quint8, quint32>(sums, counts, out, first, end);
}
QUARZO_VECTOR_CLONES void cutMeans(const quint32* sums, const qint32* counts, quint16* out,
                                   qsizetype first, qsizetype end) {
    cutMeans<quint16, quint32>(sums, counts, out, first, end);
}
QUARZO_VECTOR_CLONES void cutMeans(const quint64* sums, const qint32* counts, quint8* out,
                                   qsizetype first, qsizetype end) {
    cutMeans<quint8, quint64>(sums, counts, out, first, end);
}
QUARZO_VECTOR_CLONES void cutMeans(const quint64* sums, const qint32* counts, quint16* out,
                                   qsizetype first, qsizetype end) {
    cutMeans<quint16, quint64>(sums, counts, out, first, end);
}

// Counts of samples [0, n) moved by `delta` where the sample lies in [first, end).
QUARZO_VECTOR_CLONES void moveCounts(qint32* counts, qsizetype n, qsizetype first, qsizetype end,
                                     qint32 delta) {
    for (qsizetype s = 0; s < n; ++s)
        counts[s] += (s >= first && s < end) ? delta : 0;
}

// Whether counts [first, end) all equal `count`.
QUARZO_VECTOR_CLONES bool allCounts(const qint32* counts, qsizetype first, qsizetype end,
                                    qint32 count) {
    qint32 differ = 0;
    for (qsizetype p = first; p < end; ++p)
        differ |= counts[p] ^ count;
    return differ == 0;
}

// One pass of lines: their samples gathered into a buffer with a row per major-axis index,
// windows moved along it, the means scattered back.
template <typename T, typename U>
class StreakPass {
  public:
    StreakPass(const QImage& pixels, QImage& result, const ChannelOrder& order,
               const LineFamily& family, int half, int step)
        : m_pixels(pixels),
          m_resultBits(result.bits()),
          m_resultStride(result.bytesPerLine()),
          m_order(order),
          m_family(family),
          m_half(half),
          m_step(step),
          m_channels(order.step),
          m_major(family.alongX ? pixels.width() : pixels.height()),
          m_minor(family.alongX ? pixels.height() : pixels.width()),
          m_rowSamples(qsizetype(kLinesPerPass) * order.step),
          m_samples(new T[size_t(m_major) * size_t(m_rowSamples)]),
          m_means(new T[size_t(m_major) * size_t(m_rowSamples)]),
          m_first(size_t(m_major)),
          m_end(size_t(m_major)),
          m_sums(size_t(m_rowSamples)),
          m_counts(size_t(m_rowSamples)) {
        const qint64 taps = 2 * qint64(half) + 1;
        m_reciprocal = sample_kernels::meansByReciprocalAreExact(taps, order.maxValue());
    }

    // Lines firstLine + [first, end).
    void run(int first, int end) {
        for (int line = first; line < end; line += kLinesPerPass)
            runPass(m_family.firstLine + line, std::min(kLinesPerPass, end - line));
    }

  private:
    void runPass(int k0, int lines) {
        // The pixels of line k0 + j at major index i: j in [m_first[i], m_end[i]).
        int from = m_major, to = 0;
        for (int i = 0; i < m_major; ++i) {
            const int m0 = m_family.shift[size_t(i)] + k0;
            m_first[size_t(i)] = std::clamp(-m0, 0, lines);
            m_end[size_t(i)] = std::clamp(m_minor - m0, 0, lines);
            if (m_first[size_t(i)] < m_end[size_t(i)]) {
                from = std::min(from, i);
                to = i + 1;
            }
        }
        if (from >= to)
            return;
        gather(k0, lines, from, to);
        for (int residue = 0; residue < m_step; ++residue)
            sweep(from + residue, to);
        scatter(k0, from, to);
    }

    T* samplesAt(int i) { return m_samples.get() + qsizetype(i) * m_rowSamples; }
    T* meansAt(int i) { return m_means.get() + qsizetype(i) * m_rowSamples; }

    // The pixels of the pass along each row y of the image (lines along x): the columns x whose
    // pixel on row y belongs to lines k0 .. k0 + lines - 1, a run since the shift is monotonic.
    void findRows(int k0, int lines) {
        const std::vector<int>& shift = m_family.shift;
        const bool ascending = shift.front() <= shift.back();
        const auto [low, high] = std::minmax_element(shift.begin(), shift.end());
        m_rowsFrom = std::max(0, *low + k0);
        const int rowsTo = std::min(m_minor, *high + k0 + lines);
        m_runs.clear();
        for (int y = m_rowsFrom; y < rowsTo; ++y) {
            // Columns whose shift lies in (y - k0 - lines, y - k0].
            const int above = y - k0 - lines, top = y - k0;
            std::vector<int>::const_iterator begin, end;
            if (ascending) {
                begin = std::partition_point(shift.begin(), shift.end(),
                                             [&](int v) { return v <= above; });
                end = std::partition_point(begin, shift.end(), [&](int v) { return v <= top; });
            } else {
                begin = std::partition_point(shift.begin(), shift.end(),
                                             [&](int v) { return v > top; });
                end = std::partition_point(begin, shift.end(), [&](int v) { return v > above; });
            }
            m_runs.emplace_back(int(begin - shift.begin()), int(end - shift.begin()));
        }
    }

    // Rows of the image hold a pass's pixels in short runs, each its own stream that the
    // hardware does not foresee: the runs a few rows ahead are asked for.
    void prefetchRun(const uchar* bits, qsizetype stride, size_t r, qsizetype pixelBytes) const {
        if (r >= m_runs.size())
            return;
        const auto [from, to] = m_runs[r];
        const uchar* row = bits + stride * (m_rowsFrom + qsizetype(r));
        for (qsizetype at = from * pixelBytes; at < to * pixelBytes; at += 64)
            prefetch(row + at);
        if (from < to)
            prefetch(row + to * pixelBytes - 1);
    }

    // A loop of nothing but __builtin_prefetch may be dropped as one without effects.
    static void prefetch(const uchar* address) {
#if defined(__GNUC__) && defined(__x86_64__)
        asm volatile("prefetcht0 %0" : : "m"(*address));
#else
        (void)address;
#endif
    }

    template <typename P>
    void gatherColumns(int k0) {
        const uchar* bits = m_pixels.constBits();
        const qsizetype stride = m_pixels.bytesPerLine();
        for (size_t r = 0; r < m_runs.size(); ++r) {
            prefetchRun(bits, stride, r + kPrefetchRows, sizeof(P));
            const int y = m_rowsFrom + int(r);
            const P* row = reinterpret_cast<const P*>(bits + stride * y);
            for (int x = m_runs[r].first; x < m_runs[r].second; ++x)
                reinterpret_cast<P*>(samplesAt(x))[y - m_family.shift[size_t(x)] - k0] = row[x];
        }
    }

    template <typename P>
    void scatterColumns(int k0) {
        for (size_t r = 0; r < m_runs.size(); ++r) {
            prefetchRun(m_resultBits, m_resultStride, r + kPrefetchRows, sizeof(P));
            const int y = m_rowsFrom + int(r);
            P* row = reinterpret_cast<P*>(m_resultBits + m_resultStride * y);
            for (int x = m_runs[r].first; x < m_runs[r].second; ++x)
                row[x] = reinterpret_cast<const P*>(meansAt(x))[y - m_family.shift[size_t(x)] - k0];
        }
    }

    // The pass's samples, zero where its lines leave the image.
    void gather(int k0, int lines, int from, int to) {
        for (int i = from; i < to; ++i) {
            T* row = samplesAt(i);
            const qsizetype first = m_first[size_t(i)] * qsizetype(m_channels);
            const qsizetype end = m_end[size_t(i)] * qsizetype(m_channels);
            std::fill(row, row + first, T(0));
            std::fill(row + end, row + m_rowSamples, T(0));
            if (!m_family.alongX && first < end) {
                const T* source = reinterpret_cast<const T*>(m_pixels.constScanLine(i));
                const qsizetype m0 = qsizetype(m_family.shift[size_t(i)] + k0) * m_channels;
                std::memcpy(row + first, source + m0 + first, size_t(end - first) * sizeof(T));
            }
        }
        if (m_family.alongX) {
            findRows(k0, lines);
            withPixelWord([&](auto word) { gatherColumns<decltype(word)>(k0); });
        }
    }

    void scatter(int k0, int from, int to) {
        if (m_family.alongX)
            return withPixelWord([&](auto word) { scatterColumns<decltype(word)>(k0); });
        for (int i = from; i < to; ++i) {
            const qsizetype first = m_first[size_t(i)] * qsizetype(m_channels);
            const qsizetype end = m_end[size_t(i)] * qsizetype(m_channels);
            if (first >= end)
                continue;
            T* target = reinterpret_cast<T*>(m_resultBits + m_resultStride * i);
            const qsizetype m0 = qsizetype(m_family.shift[size_t(i)] + k0) * m_channels;
            std::memcpy(target + m0 + first, meansAt(i) + first, size_t(end - first) * sizeof(T));
        }
    }

    // Calls `work(P{})` with P the unsigned integer of one whole pixel.
    template <typename Work>
    void withPixelWord(Work&& work) {
        switch (qsizetype(m_channels) * qsizetype(sizeof(T))) {
            case 1:
                return work(quint8{});
            case 2:
                return work(quint16{});
            case 4:
                return work(quint32{});
            default:
                return work(quint64{});
        }
    }

    void enter(int i) {
        addSamples(m_sums.data(), samplesAt(i), m_rowSamples);
        moveCounts(m_counts.data(), m_rowSamples, m_first[size_t(i)] * qsizetype(m_channels),
                   m_end[size_t(i)] * qsizetype(m_channels), 1);
    }
    void leave(int i) {
        subtractSamples(m_sums.data(), samplesAt(i), m_rowSamples);
        moveCounts(m_counts.data(), m_rowSamples, m_first[size_t(i)] * qsizetype(m_channels),
                   m_end[size_t(i)] * qsizetype(m_channels), -1);
    }

    // The windows of the major indices start, start + step, ... below `to`; indices below
    // `start` hold no pixel of the pass.
    void sweep(int start, int to) {
        if (start >= to)
            return;
        std::fill(m_sums.begin(), m_sums.end(), U(0));
        std::fill(m_counts.begin(), m_counts.end(), 0);
        const qint64 reach = qint64(m_half) * m_step;
        for (qint64 i = start; i <= start + reach && i < to; i += m_step)
            enter(int(i));
        for (qint64 i = start; i < to; i += m_step) {
            means(int(i));
            const qint64 entering = i + reach + m_step;
            const qint64 leaving = i - reach;
            if (entering < to)
                enter(int(entering));
            if (leaving >= start)
                leave(int(leaving));
        }
    }

    void means(int i) {
        const qsizetype first = m_first[size_t(i)] * qsizetype(m_channels);
        const qsizetype end = m_end[size_t(i)] * qsizetype(m_channels);
        if (first >= end)
            return;
        T* out = meansAt(i);
        const qint32 taps = 2 * m_half + 1;
        bool full = false;
        if constexpr (std::is_same_v<U, quint32>) {
            full = m_reciprocal && allCounts(m_counts.data(), first, end, taps);
            if (full)
                sample_kernels::meansByReciprocal(m_sums.data() + first, out + first,
                                                  end - first, taps);
        }
        // Windows cut short by the ends of their lines.
        if (!full)
            cutMeans(m_sums.data(), m_counts.data(), out, first, end);
        if (m_order.alpha >= 0) {
            const T* in = samplesAt(i);
            for (int p = m_first[size_t(i)]; p < m_end[size_t(i)]; ++p) {
                const qsizetype s = qsizetype(p) * m_channels + m_order.alpha;
                out[s] = in[s];
            }
        }
    }

    const QImage& m_pixels;
    uchar* m_resultBits;
    qsizetype m_resultStride;
    ChannelOrder m_order;
    const LineFamily& m_family;
    int m_half;
    int m_step;
    int m_channels;
    int m_major;
    int m_minor;
    qsizetype m_rowSamples;
    bool m_reciprocal = false;
    // A row of kLinesPerPass pixels per major-axis index, written before they are read.
    std::unique_ptr<T[]> m_samples;
    std::unique_ptr<T[]> m_means;
    std::vector<int> m_first, m_end;
    int m_rowsFrom = 0;
    std::vector<std::pair<int, int>> m_runs;  // columns [first, end) of rows m_rowsFrom + r
    std::vector<U> m_sums;
    std::vector<qint32> m_counts;
};

template <typename T, typename U>
bool streaksOf(const QImage& pixels, QImage& result, const ChannelOrder& order,
               const LineFamily& family, int half, int step, ProgressReporter& progress) {
    return forEachRowBandStepwise(
        family.lineCount,
        [&](int first, int end) {
            StreakPass<T, U> pass(pixels, result, order, family, half, step);
            pass.run(first, end);
        },
        progress);
}

}  // namespace

bool linearStreaks(const QImage& pixels, QImage& result, const ChannelOrder& order,
                   const LineFamily& family, int half, int step, ProgressReporter& progress) {
    // Sums of up to 2 half + 1 samples.
    const bool narrow =
        (2 * qint64(half) + 1) * order.maxValue() <= qint64(std::numeric_limits<quint32>::max());
    return withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        if (narrow)
            return streaksOf<T, quint32>(pixels, result, order, family, half, step, progress);
        return streaksOf<T, quint64>(pixels, result, order, family, half, step, progress);
    });
}

}  // namespace quarzo::effect_pixels
