/*
 * Builds a copy of the image in which every pixel whose red, green and blue each lie within a
 * tolerance of the old colour is set to the new colour, keeping or clearing its alpha, and leaves
 * all other pixels as they are. The tolerance becomes a whole-number limit on the largest channel
 * difference, in the sample range of the image. The work then takes one of three paths, chosen by
 * the channel order: packed 8-bit words of four bytes, single gray samples, or a general loop over
 * pixels of any sample layout. Each path fills the rows band by band and reports cancellation
 * through the progress reporter.
 */
#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/effects/SampleKernels.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarzo {

using namespace effect_pixels;

Result<Image> replaceColorImage(const Image& image, const Color& from, const Color& to,
                                double tolerance, bool keepOpacity, ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.ReplaceColor");
    // A NaN would slip through the clamp below, so it is rejected before any work is done.
    if (std::isnan(tolerance))
        return invalidValue(QStringLiteral("Invalid tolerance"), source);
    // The working image is in a format able to show the new colour, and every later step reads its
    // pixels and format.
    Result<Image> working = workingImageShowing(image, to, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    // The old colour compared in the image's own terms: a gray image holds grays only, and
    // its samples are compared with the channels of the old colour one by one.
    const std::array<quint32, 4> target{quint32(from.red) * (order.words ? 257 : 1),
                                        quint32(from.green) * (order.words ? 257 : 1),
                                        quint32(from.blue) * (order.words ? 257 : 1), 0};
    // The new colour in the sample type of the working format; the 32-bit path packs its first
    // three entries as red, green and blue bytes.
    const std::array<quint32, 4> replacement = colourSamples(to, order);
    // Tolerance in percent of the channel range, bounded in floating point.
    const double bound = std::clamp(tolerance, 0.0, 100.0) * order.maxValue() / 100.0;
    // The small lift keeps a bound that floating point lands just below a whole number from
    // dropping by one. For example, 10% of 255 gives 25.5, so the limit is 25.
    const qint64 limit = qint64(std::floor(bound + 1e-9));
    // With no alpha channel there is nothing to clear, whatever keepOpacity says.
    const bool clearAlpha = !keepOpacity && order.alpha >= 0;

    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const int width = pixels.width();

    // This path reads red from bits 16 to 23, green from bits 8 to 15, blue from the low byte and
    // alpha from the top byte of each word.
    if (!order.words && order.step == 4) {
        // 32-bit pixels: one branch-free pass over whole words, which the compiler vectorises.
        const int tr = int(target[0]), tg = int(target[1]), tb = int(target[2]);
        // The limit is at most 255 here, so limit + 1 still fits a 32-bit lane and the signed
        // compare below stays correct.
        const int bound8 = int(std::min<qint64>(limit, 255));
        const quint32 colour = (replacement[0] << 16) | (replacement[1] << 8) | replacement[2];
        // A mask on the source word: it either carries the pixel's own top byte over to the new
        // colour or zeroes it.
        const quint32 keptAlpha = clearAlpha ? 0u : 0xFF000000u;
        const bool done = forEachRowBand(
            pixels.height(),
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const auto* in = reinterpret_cast<const quint32*>(pixels.constScanLine(y));
                    auto* out = reinterpret_cast<quint32*>(bits + stride * y);
                    int x = 0;
#if defined(__SSE2__)
                    // Four pixels at a time: absolute byte differences from both saturating
                    // subtractions, their largest colour byte, one compare.
                    const __m128i targetWord = _mm_set1_epi32(int((quint32(tr) << 16) |
                                                                  (quint32(tg) << 8) | quint32(tb)));
                    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
                    const __m128i byteMask = _mm_set1_epi32(0xFF);
                    const __m128i limitWord = _mm_set1_epi32(bound8 + 1);
                    const __m128i colourWord = _mm_set1_epi32(int(colour));
                    const __m128i alphaWord = _mm_set1_epi32(int(keptAlpha));
                    for (; x + 4 <= width; x += 4) {
                        const __m128i p =
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                        // For each byte, one of the two saturating subtractions is zero and the
                        // other is the absolute difference; the mask drops the alpha byte.
                        const __m128i d = _mm_and_si128(
                            _mm_or_si128(_mm_subs_epu8(p, targetWord), _mm_subs_epu8(targetWord, p)),
                            colourMask);
                        // The shifts bring green and red down to the low byte, so after the second
                        // max the low byte holds the largest of the three differences.
                        __m128i m = _mm_max_epu8(d, _mm_srli_epi32(d, 8));
                        m = _mm_and_si128(_mm_max_epu8(m, _mm_srli_epi32(d, 16)), byteMask);
                        // A lane is all ones where limit + 1 > m, that is where m <= limit. The
                        // stored word takes the replaced pixel there and the source pixel
                        // elsewhere.
                        const __m128i match = _mm_cmpgt_epi32(limitWord, m);
                        const __m128i replaced =
                            _mm_or_si128(colourWord, _mm_and_si128(p, alphaWord));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                         _mm_or_si128(_mm_and_si128(match, replaced),
                                                      _mm_andnot_si128(match, p)));
                    }
#endif
                    // This loop handles the pixels left over after the vector loop, or every pixel
                    // of the row when SSE2 is absent, using the same rule.
                    for (; x < width; ++x) {
                        const quint32 p = in[x];
                        const int r = int((p >> 16) & 0xFF) - tr;
                        const int g = int((p >> 8) & 0xFF) - tg;
                        const int b = int(p & 0xFF) - tb;
                        const int d =
                            std::max(std::max(r < 0 ? -r : r, g < 0 ? -g : g), b < 0 ? -b : b);
                        out[x] = d <= bound8 ? (colour | (p & keptAlpha)) : p;
                    }
                }
            },
            &progress);
        if (!done)
            return cancelled(source);
        return withPixels(*working, std::move(result));
    }

    if (order.step == 1) {
        // Gray samples: within the tolerance of all three channels of the old colour means
        // inside one interval of values, so each sample is one compare and a select.
        const qint64 low = std::max({target[0], target[1], target[2]}) - limit;
        // For example, old colour (100, 120, 110) with limit 15 gives low = 120 - 15 = 105 and
        // high = 100 + 15 = 115.
        const qint64 high = std::min({target[0], target[1], target[2]}) + limit;
        const bool replacedAll = withSampleType(order, [&](auto sample) {
            using T = decltype(sample);
            // The clamps keep both ends inside the sample type. An empty interval becomes lo > hi,
            // as in lo = max + 1 or hi = -1.
            const int lo = int(std::clamp<qint64>(low, 0, qint64(order.maxValue()) + 1));
            const int hi = int(std::clamp<qint64>(high, -1, order.maxValue()));
            const T colour = T(replacement[0]);
            return forEachRowBand(
                pixels.height(),
                [&](int first, int end) {
                    for (int y = first; y < end; ++y) {
                        const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y));
                        T* out = reinterpret_cast<T*>(bits + stride * y);
                        // When nothing can match, the row is copied unchanged, and replaceInterval
                        // never sees a span that would wrap.
                        if (lo > hi)
                            std::copy_n(in, width, out);
                        else
                            sample_kernels::replaceInterval(in, out, width, T(lo), T(hi - lo),
                                                            colour);
                    }
                },
                &progress);
        });
        if (!replacedAll)
            return cancelled(source);
        return withPixels(*working, std::move(result));
    }

    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        return forEachRowBand(
            pixels.height(),
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y));
                    T* out = reinterpret_cast<T*>(bits + stride * y);
                    for (int x = 0; x < width; ++x, in += order.step, out += order.step) {
                        qint64 difference = 0;
                        for (int c = 0; c < 3; ++c) {
                            // order.rgb maps the colour index c to the sample's offset within the
                            // pixel.
                            const qint64 v = in[order.rgb[size_t(c)]];
                            difference =
                                std::max(difference, std::abs(v - qint64(target[size_t(c)])));
                        }
                        // Copying the whole pixel first carries alpha and any other samples over,
                        // so a match only has to overwrite its colour samples.
                        std::copy(in, in + order.step, out);
                        if (difference > limit)
                            continue;
                        // Only order.colours channels are written, which may be fewer than the
                        // three compared.
                        for (int c = 0; c < order.colours; ++c)
                            out[order.rgb[size_t(c)]] = T(replacement[size_t(c)]);
                        if (clearAlpha)
                            out[order.alpha] = 0;
                    }
                }
            },
            &progress);
    });
    // A false result means the progress reporter cancelled the work, and the partly filled result
    // is dropped.
    if (!done)
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
