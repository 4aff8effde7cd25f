/*
 * Turns the raw lines a scanner sends into one QImage per page and hands the result to finish().
 * beginFrame() checks the frame's layout, picks a row converter for it and, on the first frame of
 * a page, reserves the image. add() cuts the byte stream into lines, keeping a split line in
 * m_partial, and storeRow() converts each line into the next image row. When the height is
 * unknown, add() doubles the reserved rows up to the pixel limit before a row is stored. Calls go
 * beginFrame, add..., endFrame for each frame, then finish once per page.
 */
#include "platform/scanner/ScanAssembler.h"

#include "imaging/PixelMemory.h"

#include <QtEndian>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Scanner");
constexpr qint64 kTooLarge = 7;  // out of memory: the size the device announced is refused
constexpr double kInchesPerMetre = 1 / 0.0254;

using ScanAssemblerRowConverter = void (*)(const unsigned char*, unsigned char*, int);

// Samples are read through memcpy, so the source may sit at any address.
inline quint16 sample16(const unsigned char* p) {
    quint16 v;  // host byte order, maybe unaligned
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 16-bit sample to 8 bits, rounded.
inline quint32 to8(quint16 v) {
    // Rounds to the nearest of the 255 steps. For example, 65535 gives 65663 / 257 = 255, and
    // 32896 gives 33024 / 257 = 128.
    return (quint32(v) + 128) / 257;
}

void copyMono(const unsigned char* s, unsigned char* d, int pixels) {
    // Eight pixels per byte, with a partial last byte: 10 pixels copy 2 bytes.
    std::memcpy(d, s, size_t(pixels + 7) / 8);
}
void copyGray8(const unsigned char* s, unsigned char* d, int pixels) {
    std::memcpy(d, s, size_t(pixels));
}
void copyGray16(const unsigned char* s, unsigned char* d, int pixels) {
    std::memcpy(d, s, size_t(pixels) * 2);
}
void rgb8(const unsigned char* s, unsigned char* d, int pixels) {
    auto* out = reinterpret_cast<quint32*>(d);
    // Four bytes at a time: r g b and the next pixel's red, turned round into 0xAARRGGBB. The
    // last pixel has no fourth byte to read.
    int x = 0;
    // Read as big-endian, the four bytes give 0xRRGGBBrr. Shifting right by 8 drops the next
    // pixel's red, and the alpha byte is then set.
    for (; x + 1 < pixels; ++x, s += 3) {
        quint32 v;
        std::memcpy(&v, s, sizeof v);
        out[x] = 0xff000000u | qFromBigEndian(v) >> 8;
    }
    // The last pixel, when there is one, is assembled byte by byte so that nothing past its third
    // byte is read.
    if (x < pixels)
        out[x] = 0xff000000u | quint32(s[0]) << 16 | quint32(s[1]) << 8 | s[2];
}
#if defined(__x86_64__)
// The same with SSSE3: four pixels per shuffle. The 16-byte load reaches into the sixth pixel,
// so the last five go the plain way.
__attribute__((target("ssse3"))) void rgb8Ssse3(const unsigned char* s, unsigned char* d,
                                                int pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 6 <= pixels; x += 4, s += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * qsizetype(x)),
                         _mm_or_si128(_mm_shuffle_epi8(v, order), alpha));
    }
    // The leftover pixels, or all of them when the row has fewer than six, are done by rgb8 from
    // where the loop stopped.
    rgb8(s, d + 4 * qsizetype(x), pixels - x);
}
#endif

ScanAssemblerRowConverter rgb8Converter() {
#if defined(__x86_64__)
    // The CPU check runs once per process, and the choice is reused for every later frame.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return rgb8Ssse3;
#endif
    return rgb8;
}

void rgb16(const unsigned char* s, unsigned char* d, int pixels) {
    auto* out = reinterpret_cast<quint32*>(d);
    for (int x = 0; x < pixels; ++x, s += 6)
        out[x] =
            0xff000000u | to8(sample16(s)) << 16 | to8(sample16(s + 2)) << 8 | to8(sample16(s + 4));
}

#if defined(__x86_64__)
// 16-bit colour, eight pixels (48 bytes) at a time: each sample rounded to 8 bits exactly as
// to8() does, (t - t / 256) / 256 with t = v + 128 saturated, then the 8-bit shuffle.
__attribute__((target("ssse3"))) void rgb16Ssse3(const unsigned char* s, unsigned char* d,
                                                 int pixels) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    const __m128i half = _mm_set1_epi16(128);
    const auto round8 = [half](__m128i v) {
        const __m128i t = _mm_adds_epu16(v, half);
        return _mm_srli_epi16(_mm_sub_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    int x = 0;
    // Three 16-byte loads cover exactly 48 bytes, so this loop never reads past the eight pixels
    // it converts. Any remainder goes to rgb16 at the end.
    for (; x + 8 <= pixels; x += 8, s += 48) {
        const auto* in = reinterpret_cast<const __m128i*>(s);
        const __m128i low = _mm_packus_epi16(round8(_mm_loadu_si128(in)),
                                             round8(_mm_loadu_si128(in + 1)));  // bytes 0..15
        const __m128i high = _mm_packus_epi16(round8(_mm_loadu_si128(in + 2)),
                                              _mm_setzero_si128());  // bytes 16..23
        auto* out = reinterpret_cast<__m128i*>(d + 4 * qsizetype(x));
        _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(low, order), alpha));
        // The second four pixels start at byte 12 of the packed samples, so alignr brings bytes
        // 12..27 to the front. The same shuffle then serves them, and the zero bytes from the
        // second pack are not selected.
        _mm_storeu_si128(
            out + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(high, low, 12), order), alpha));
    }
    rgb16(s, d + 4 * qsizetype(x), pixels - x);
}

ScanAssemblerRowConverter rgb16Converter() {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3 ? rgb16Ssse3 : rgb16;
}
#endif

// One channel of a three-pass scan into its byte of each 0xAARRGGBB pixel, leaving the other
// channels as they are.
template <int Shift>
constexpr int kChannelByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? Shift / 8 : 3 - Shift / 8;
// Shift is the bit position of the channel in 0xAARRGGBB, which kChannelByte turns into a byte
// offset. On little-endian hosts Shift 16 (red) is byte 2, and on big-endian hosts it is byte 1.
template <int Shift>
void channel8(const unsigned char* s, unsigned char* d, int pixels) {
    constexpr int kByte = kChannelByte<Shift>;
    for (int x = 0; x < pixels; ++x)
        d[4 * qsizetype(x) + kByte] = s[x];
}
template <int Shift>
void channel16(const unsigned char* s, unsigned char* d, int pixels) {
    constexpr int kByte = kChannelByte<Shift>;
    for (int x = 0; x < pixels; ++x)
        d[4 * qsizetype(x) + kByte] = static_cast<unsigned char>(to8(sample16(s + 2 * x)));
}

}  // namespace

// An unknown height (negative) is printed as "?", which is the case when a growing image hits the
// limit.
Status ScanAssembler::refuse(qint64 width, qint64 height) const {
    return Error{kTooLarge,
                 QStringLiteral("L'immagine acquisita è troppo grande (%1 × %2 pixel).")
                     .arg(width)
                     .arg(height < 0 ? QStringLiteral("?") : QString::number(height)),
                 kSource};
}

Status ScanAssembler::beginFrame(const ScanFrame& frame) {
    const bool colour = frame.format != ScanFrame::Format::Gray;
    const int channels = frame.format == ScanFrame::Format::Rgb ? 3 : 1;
    // Colour must be 8 or 16 bits; only gray may be 1 bit.
    if (frame.format == ScanFrame::Format::Other ||
        (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) || (colour && frame.depth == 1))
        return Error{int(ScanStatus::Unsupported),
                     QStringLiteral("Formato dei dati dello scanner non gestito."), kSource};
    const qint64 bitsPerPixel = qint64(frame.depth) * channels;
    // Only the pixels that fit in a line as sent are real.
    const qint64 fitting =
        frame.bytesPerLine > 0 ? qint64(frame.bytesPerLine) * 8 / bitsPerPixel : 0;
    const qint64 width = std::min<qint64>(frame.pixelsPerLine, fitting);
    if (width <= 0)
        return Error{int(ScanStatus::Invalid),
                     QStringLiteral("Lo scanner ha descritto una riga vuota."), kSource};

    Target target = !colour ? (frame.depth == 1   ? Target::Mono
                               : frame.depth == 8 ? Target::Gray8
                                                  : Target::Gray16)
                            : Target::Rgb;
    ++m_frames;
    // A colour frame with one channel is a Red, Green or Blue pass, which writes into an image
    // that is already filled.
    m_separateChannels = colour && channels == 1;
    m_bytesPerLine = frame.bytesPerLine;
    // The bytes are rounded up to whole bytes: 100 one-bit pixels use 13 bytes, and the rest of
    // the sent line is padding.
    m_usableBytes = int((width * bitsPerPixel + 7) / 8);
    m_frameLines = frame.lines < 0 ? -1 : frame.lines;
    m_frameRow = 0;
    // The buffer is sized to exactly one line as sent, since add() only ever fills it up to
    // m_bytesPerLine.
    m_partial.resize(m_bytesPerLine);
    m_partialFill = 0;

    // The converter is chosen before the check for a further frame, because each pass of a
    // three-pass scan needs its own channel converter.
    switch (frame.format) {
        case ScanFrame::Format::Gray:
            m_convert = frame.depth == 1 ? copyMono : frame.depth == 8 ? copyGray8 : copyGray16;
            break;
        case ScanFrame::Format::Rgb:
#if defined(__x86_64__)
            m_convert = frame.depth == 8 ? rgb8Converter() : rgb16Converter();
#else
            m_convert = frame.depth == 8 ? rgb8Converter() : rgb16;
#endif
            break;
        case ScanFrame::Format::Red:
            m_convert = frame.depth == 8 ? channel8<16> : channel16<16>;
            break;
        case ScanFrame::Format::Green:
            m_convert = frame.depth == 8 ? channel8<8> : channel16<8>;
            break;
        case ScanFrame::Format::Blue:
            m_convert = frame.depth == 8 ? channel8<0> : channel16<0>;
            break;
        case ScanFrame::Format::Other:
            break;
    }

    if (m_target != Target::None) {
        // A further frame of the same page (three-pass): it fills the image the first made.
        if (target != m_target)
            return Error{int(ScanStatus::Invalid),
                         QStringLiteral("Lo scanner ha inviato parti di pagina incoerenti."),
                         kSource};
        // A later frame is expected to deliver as many rows as the page already has, whatever it
        // announced itself.
        m_frameLines = m_height;
        // Its lines hold what they hold: no more pixels are read from them than they carry.
        m_frameWidth = int(std::min<qint64>(width, m_width));
        return {};
    }

    // With an unknown height (-1) the product uses one row, so only the width is checked against
    // the pixel limit.
    if (width > kMaxSide || frame.lines > kMaxSide ||
        width * std::max(frame.lines, 1) > m_maxPixels)
        return refuse(width, frame.lines);
    m_target = target;
    m_width = int(width);
    m_frameWidth = m_width;
    m_growing = frame.lines < 0;
    if (!m_growing)
        return reserveRows(frame.lines);
    // The first reservation is at most 256 rows and at least one. For a width of 5000 and the
    // default limit of 2^28 pixels, that is min(256, 53687) = 256 rows.
    return reserveRows(std::max(1, std::min<int>(256, int(m_maxPixels / width))));
}

Status ScanAssembler::reserveRows(int rows) {
    static constexpr QImage::Format kFormats[] = {QImage::Format_Invalid, QImage::Format_Mono,
                                                  QImage::Format_Grayscale8,
                                                  QImage::Format_Grayscale16, QImage::Format_RGB32};
    // The table is indexed in Target's order: None, Mono, Gray8, Gray16, Rgb.
    const QImage::Format format = kFormats[int(m_target)];
    QImage grown = PixelMemory::instance().createImage(m_width, std::max(rows, 1), format);
    // A null image means the memory was not granted, so the page is refused with the requested
    // size.
    if (grown.isNull())
        return refuse(m_width, rows);
    if (m_target == Target::Mono)
        grown.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // bit 1 is black
    if (m_separateChannels)
        grown.fill(0xff000000u);  // the channels of a three-pass scan arrive one by one
    // When the image grows, the rows received so far are copied into the larger image, and
    // m_height keeps its value.
    if (!m_pixels.isNull()) {
        const qsizetype rowBytes = std::min(grown.bytesPerLine(), m_pixels.bytesPerLine());
        for (int y = 0; y < m_height; ++y)
            std::memcpy(grown.scanLine(y), m_pixels.constScanLine(y), size_t(rowBytes));
    } else {
        // A growing image starts with no rows; storeRow() raises the height as rows come in.
        m_height = m_growing ? 0 : rows;
    }
    m_pixels = std::move(grown);
    return {};
}

void ScanAssembler::storeRow(const unsigned char* source) {
    if (m_frameLines >= 0 && m_frameRow >= m_frameLines)
        return;  // more lines than announced: ignored
    // Only the first frame of a page may extend the height. Later passes are bounded by the rows
    // it produced.
    if (m_growing && m_frames == 1) {
        if (m_frameRow >= m_pixels.height())
            return;  // add() makes room first; a row beyond the limit is dropped
        m_height = m_frameRow + 1;
    } else if (m_frameRow >= m_height) {
        return;
    }
    // Only m_frameWidth pixels are converted, so the padding at the end of the line is never read.
    m_convert(source, m_pixels.scanLine(m_frameRow), m_frameWidth);
    ++m_frameRow;
}

Status ScanAssembler::add(const unsigned char* data, std::size_t length) {
    // Data before a successful beginFrame(), or for a zero-length line, is dropped without error.
    if (m_target == Target::None || m_bytesPerLine <= 0)
        return {};
    while (length > 0) {
        // Room is made before any row is stored. The reserved rows double each time, for example
        // 256 to 512, but never beyond the pixel limit divided by the width or beyond kMaxSide.
        if (m_growing && m_frames == 1 && m_frameRow >= m_pixels.height()) {
            const qint64 limit = m_maxPixels / m_width;
            if (m_frameRow >= limit || m_frameRow >= kMaxSide)
                return refuse(m_width, -1);
            if (Status s = reserveRows(
                    int(std::min<qint64>({qint64(m_frameRow) * 2, limit, qint64(kMaxSide)})));
                !s)
                return s;
        }
        // Whole lines are converted straight from the caller's buffer. m_partial is used only for
        // a line that is split across add() calls.
        if (m_partialFill == 0 && length >= size_t(m_bytesPerLine)) {
            storeRow(data);
            data += m_bytesPerLine;
            length -= size_t(m_bytesPerLine);
            continue;
        }
        // Takes only what completes the current line; the rest of the chunk goes round the loop
        // again.
        const size_t take = std::min(length, size_t(m_bytesPerLine - m_partialFill));
        std::memcpy(m_partial.data() + m_partialFill, data, take);
        m_partialFill += int(take);
        data += take;
        length -= take;
        if (m_partialFill == m_bytesPerLine) {
            storeRow(reinterpret_cast<const unsigned char*>(m_partial.constData()));
            m_partialFill = 0;
        }
    }
    return {};
}

void ScanAssembler::fillWhite(int fromRow, int toRow) {
    for (int y = fromRow; y < toRow; ++y) {
        unsigned char* row = m_pixels.scanLine(y);
        switch (m_target) {
            case Target::Mono:
                std::memset(row, 0, size_t(m_pixels.bytesPerLine()));
                break;
            case Target::Gray8:
            case Target::Gray16:
                std::memset(row, 0xff, size_t(m_pixels.bytesPerLine()));
                break;
            case Target::Rgb: {
                // Only this frame's channels: white in them.
                std::vector<unsigned char> white(size_t(m_usableBytes), 0xff);
                m_convert(white.data(), row, m_frameWidth);
                break;
            }
            case Target::None:
                break;
        }
    }
}

void ScanAssembler::endFrame() {
    if (m_target == Target::None)
        return;
    // A first frame of unknown height has exactly the rows it sent, so nothing can be missing from
    // it.
    const int expected = m_growing && m_frames == 1 ? m_frameRow : m_height;
    if (m_frameRow < expected) {
        fillWhite(m_frameRow, expected);
        // The largest gap of any frame is kept, not the sum over the passes.
        m_missing = std::max(m_missing, expected - m_frameRow);
    }
    // A half line left at the end of a frame is discarded, so it does not spill into the next
    // frame.
    m_partialFill = 0;
}

Result<ScannedPage> ScanAssembler::finish(int dpi) {
    if (m_target == Target::None || m_height <= 0)
        return Error{int(ScanStatus::Invalid), QStringLiteral("Lo scanner non ha inviato dati."),
                     kSource};
    // Moved, not copied: the resolution set below would otherwise copy every pixel.
    QImage pixels = m_pixels.height() == m_height ? std::move(m_pixels)
                                                  : m_pixels.copy(0, 0, m_width, m_height);
    if (dpi > 0) {
        // Dots per inch are converted to dots per metre: 300 dpi gives qRound(11811.02) = 11811.
        pixels.setDotsPerMeterX(qRound(dpi * kInchesPerMetre));
        pixels.setDotsPerMeterY(qRound(dpi * kInchesPerMetre));
    }
    // The table is indexed by Target. The None entry is never used, because the check above
    // returns first.
    static constexpr ImageType kTypes[] = {ImageType::Rgb24, ImageType::Mono, ImageType::Gray8,
                                           ImageType::Gray16Alpha, ImageType::Rgb24};
    ScannedPage page{Image(std::move(pixels), kTypes[int(m_target)]), m_missing};
    // The image, whether moved out or copied from, is released so that the assembler holds no
    // pixels afterwards.
    m_pixels = QImage();
    return page;
}

double ScanAssembler::frameProgress() const {
    // A height that is unknown (-1) or zero reports no progress instead of dividing by it.
    if (m_frameLines <= 0)
        return 0;
    return std::min(1.0, double(m_frameRow) / m_frameLines);
}

}  // namespace quarzo
