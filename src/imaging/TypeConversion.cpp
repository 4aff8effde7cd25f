#include "imaging/TypeConversion.h"

#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/PixelMath.h"
#include "imaging/RowBands.h"

#include <QHash>

#include <array>
#include <cstring>
#include <vector>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("ConvertType");

// Reads rows of any storage format into 16-bit straight RGBA.
class RowReader {
  public:
    explicit RowReader(const QImage& image) : m_image(image) {
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < 256; ++i)
            m_table[i] = QRgba64::fromArgb32(i < table.size() ? table[i] : 0xFF000000u);
    }

    void read(int y, QRgba64* out) const {
        const uchar* s = m_image.constScanLine(y);
        const int w = m_image.width();
        switch (m_image.format()) {
            case QImage::Format_Mono:
                for (int x = 0; x < w; ++x)
                    out[x] = m_table[(s[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case QImage::Format_Indexed8:
                for (int x = 0; x < w; ++x)
                    out[x] = m_table[s[x]];
                break;
            case QImage::Format_Grayscale8:
                for (int x = 0; x < w; ++x) {
                    const quint16 v = quint16(s[x] * 257);
                    out[x] = QRgba64::fromRgba64(v, v, v, 65535);
                }
                break;
            case QImage::Format_Grayscale16: {
                const auto* g = reinterpret_cast<const quint16*>(s);
                for (int x = 0; x < w; ++x)
                    out[x] = QRgba64::fromRgba64(g[x], g[x], g[x], 65535);
                break;
            }
            case QImage::Format_RGBA64:
                std::memcpy(out, s, std::size_t(w) * sizeof(QRgba64));
                break;
            case QImage::Format_RGB32: {
                const auto* p = reinterpret_cast<const QRgb*>(s);
                for (int x = 0; x < w; ++x)
                    out[x] = QRgba64::fromArgb32(p[x] | 0xFF000000u);
                break;
            }
            case QImage::Format_ARGB32: {
                const auto* p = reinterpret_cast<const QRgb*>(s);
                for (int x = 0; x < w; ++x)
                    out[x] = QRgba64::fromArgb32(p[x]);
                break;
            }
            default:
                Q_UNREACHABLE();
        }
    }

  private:
    const QImage& m_image;
    std::array<QRgba64, 256> m_table;
};

QRgb toArgb32(QRgba64 c) {
    return qRgba(to8Bit(c.red()), to8Bit(c.green()), to8Bit(c.blue()), to8Bit(c.alpha()));
}

void writeRow(const QRgba64* in, int w, QImage::Format format, uchar* d) {
    switch (format) {
        case QImage::Format_Grayscale8:
            for (int x = 0; x < w; ++x)
                d[x] = to8Bit(luma16(in[x]));
            break;
        case QImage::Format_Grayscale16: {
            auto* g = reinterpret_cast<quint16*>(d);
            for (int x = 0; x < w; ++x)
                g[x] = luma16(in[x]);
            break;
        }
        case QImage::Format_RGBA64: {
            auto* p = reinterpret_cast<QRgba64*>(d);
            for (int x = 0; x < w; ++x) {
                const quint16 l = luma16(in[x]);
                p[x] = QRgba64::fromRgba64(l, l, l, in[x].alpha());
            }
            break;
        }
        case QImage::Format_RGB32: {
            auto* p = reinterpret_cast<QRgb*>(d);
            for (int x = 0; x < w; ++x)
                p[x] = toArgb32(in[x]) | 0xFF000000u;
            break;
        }
        case QImage::Format_ARGB32: {
            auto* p = reinterpret_cast<QRgb*>(d);
            for (int x = 0; x < w; ++x)
                p[x] = toArgb32(in[x]);
            break;
        }
        default:
            Q_UNREACHABLE();
    }
}

bool mayBeTransparent(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_Indexed8:
            for (QRgb c : image.colorTable())
                if (qAlpha(c) != 255)
                    return true;
            return false;
        case QImage::Format_ARGB32:
            for (int y = 0; y < image.height(); ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(p[x]) != 255)
                        return true;
            }
            return false;
        case QImage::Format_RGBA64:
            for (int y = 0; y < image.height(); ++y) {
                const auto* p = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (p[x].alpha() != 65535)
                        return true;
            }
            return false;
        default:
            return false;
    }
}

Error cancelledError() {
    return imagingError(imaging_errors::kCancelled, QStringLiteral("Operation cancelled"), kSource);
}

// Converts through 16-bit RGBA rows into a direct (non-palette) storage format.
Result<QImage> convertDirect(const QImage& source, QImage::Format format,
                             ProgressReporter* progress) {
    Result<QImage> allocated = allocateImage(source.width(), source.height(), format,
                                             imaging_errors::kInvalidValue, kSource);
    if (!allocated)
        return allocated.error();
    QImage target = std::move(allocated).value();
    const RowReader reader(source);
    const int w = source.width();
    // Row pointers come from bits() once: scanLine() is not safe to call from several threads.
    uchar* const base = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const bool done = forEachRowBand(
        source.height(),
        [&](int y0, int y1) {
            std::vector<QRgba64> row(std::size_t(w) + 1);
            for (int y = y0; y < y1; ++y) {
                reader.read(y, row.data());
                writeRow(row.data(), w, format, base + y * bytesPerLine);
            }
        },
        progress);
    if (!done)
        return cancelledError();
    return target;
}

Result<QImage> convertToMono(const QImage& source, ProgressReporter* progress) {
    Result<QImage> allocated = allocateImage(source.width(), source.height(), QImage::Format_Mono,
                                             imaging_errors::kInvalidValue, kSource);
    if (!allocated)
        return allocated.error();
    QImage target = std::move(allocated).value();
    target.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const RowReader reader(source);
    const int w = source.width();
    uchar* const base = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const bool done = forEachRowBand(
        source.height(),
        [&](int y0, int y1) {
            std::vector<QRgba64> row(std::size_t(w) + 1);
            for (int y = y0; y < y1; ++y) {
                reader.read(y, row.data());
                uchar* d = base + y * bytesPerLine;
                std::memset(d, 0, std::size_t(bytesPerLine));
                for (int x = 0; x < w; ++x)
                    if (to8Bit(luma16(row[std::size_t(x)])) >= 128)
                        d[x >> 3] |= uchar(0x80 >> (x & 7));
            }
        },
        progress);
    if (!done)
        return cancelledError();
    return target;
}

// Palette image from any image: exact when it has at most 256 colours.
Result<QImage> convertToPalette(const QImage& source, bool keepAlpha, ProgressReporter* progress) {
    const int w = source.width();
    const int h = source.height();
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono) {
        QImage target = source.format() == QImage::Format_Indexed8
                            ? source.copy()
                            : source.convertToFormat(QImage::Format_Indexed8);
        if (!keepAlpha) {
            QList<QRgb> table = target.colorTable();
            for (QRgb& c : table)
                c |= 0xFF000000u;
            target.setColorTable(table);
        }
        return target;
    }
    // First pass: the distinct colours, stopping at 257.
    const RowReader reader(source);
    std::vector<QRgba64> row(std::size_t(w) + 1);
    QHash<QRgb, int> indexOf;
    QList<QRgb> table;
    for (int y = 0; y < h && table.size() <= 256; ++y) {
        reader.read(y, row.data());
        for (int x = 0; x < w; ++x) {
            QRgb c = toArgb32(row[std::size_t(x)]);
            if (!keepAlpha)
                c |= 0xFF000000u;
            if (!indexOf.contains(c)) {
                indexOf.insert(c, int(table.size()));
                table.append(c);
                if (table.size() > 256)
                    break;
            }
        }
    }
    if (progress && !progress->report(50))
        return cancelledError();
    if (table.size() > 256) {
        Result<QImage> direct = convertDirect(
            source, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, nullptr);
        if (!direct)
            return direct.error();
        return direct->convertToFormat(QImage::Format_Indexed8);
    }
    Result<QImage> allocated =
        allocateImage(w, h, QImage::Format_Indexed8, imaging_errors::kInvalidValue, kSource);
    if (!allocated)
        return allocated.error();
    QImage target = std::move(allocated).value();
    target.setColorTable(table);
    for (int y = 0; y < h; ++y) {
        reader.read(y, row.data());
        uchar* d = target.scanLine(y);
        for (int x = 0; x < w; ++x) {
            QRgb c = toArgb32(row[std::size_t(x)]);
            if (!keepAlpha)
                c |= 0xFF000000u;
            d[x] = uchar(indexOf.value(c));
        }
    }
    return target;
}

}  // namespace

Result<Image> convertImageType(const Image& image, ImageType target, ProgressReporter* progress) {
    if (image.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image"), kSource);
    if (image.type() == target)
        return image;

    const QImage& source = image.pixels();
    Result<QImage> converted = QImage();
    switch (target) {
        case ImageType::Mono:
            converted = convertToMono(source, progress);
            break;
        case ImageType::Colormapped:
            converted = convertToPalette(source, false, progress);
            break;
        case ImageType::ColormappedAlpha:
            converted = convertToPalette(source, true, progress);
            break;
        case ImageType::Gray16Alpha:
            converted =
                convertDirect(source, storageFormat(target, mayBeTransparent(source)), progress);
            break;
        case ImageType::Gray8:
        case ImageType::Rgb24:
        case ImageType::Rgba32:
            converted = convertDirect(source, storageFormat(target), progress);
            break;
    }
    if (!converted)
        return converted.error();

    Image result = image;
    result.setPixels(std::move(converted).value(), target);
    return result;
}

}  // namespace quarzo
