/*
 * Opens the images of files that Qt's readers decode as a sequence of pages, and decodes them one
 * at a time behind a size check. TIFF and GIF go to their own openers. Any other format gets a
 * NumberedPages: a QImageReader over a FileBytesDevice built with a callback that passes byte
 * counts to ReadProgress::consume. announcedBytes turns a reader's header size and format into
 * decoded bytes, refusing sizes past the image limits. readImage runs that check first, so an
 * oversized image is refused before its pixels are allocated.
 */
#include "imaging/formats/QtPages.h"

#include "imaging/formats/FileBytesDevice.h"
#include "imaging/formats/ReadBudget.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/PixelMemory.h"

#include <QImageReader>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Import.FromFile");

// Formats whose images are reached by number (icon entries) or that hold one image.
class NumberedPages : public QtPages {
  public:
    // m_reader is built on m_device, so m_device must stay declared before m_reader to exist when
    // the reader is constructed.
    NumberedPages(const QByteArray& data, FileFormat format, ReadProgress& progress)
        : m_progress(progress),
          m_device(data, [&progress](qint64 bytes) { return progress.consume(bytes); }),
          m_reader(&m_device, qtFormatName(format)) {
        // QImageReader takes its allocation limit in megabytes, hence the shift from bytes.
        m_reader.setAllocationLimit(int(kMaxImageBytes >> 20));
        // Orientation stored in the file is not applied; pages come out as stored.
        m_reader.setAutoTransform(false);
    }

    bool canRead() { return m_reader.canRead(); }
    int count() const override { return m_count; }
    // Counts below 1 are taken as one image, and counts above `limit` are cut down to it.
    void findCount(int limit) { m_count = std::clamp(m_reader.imageCount(), 1, limit); }

    Result<qint64> decodedBytes(int index) override {
        if (!jumpTo(index))
            return cannotReach(index);
        return announcedBytes(m_reader);
    }

    Result<QImage> read(int index) override {
        if (!jumpTo(index))
            return cannotReach(index);
        return readImage(m_reader, m_progress);
    }

  private:
    // Single images have no numbers to jump to.
    bool jumpTo(int index) { return m_count == 1 ? index == 0 : m_reader.jumpToImage(index); }

    static Error cannotReach(int index) {
        return imagingError(imaging_errors::kInvalidFormat,
                            QStringLiteral("Cannot reach image %1 of the file").arg(index + 1),
                            kSource);
    }

    ReadProgress& m_progress;
    FileBytesDevice m_device;
    QImageReader m_reader;
    int m_count = 1;
};

}  // namespace

Result<qint64> announcedBytes(QImageReader& reader) {
    const QSize size = reader.size();
    if (!size.isValid())
        return qint64(0);  // known only once decoded
    const QImage::Format format = reader.imageFormat();
    // An unknown format counts as 32 bits per pixel, and depths below 8 count as 8. Example: 100 x
    // 50 at 1 bit counts as (100 * 8 + 31) / 32 * 4 = 100 bytes per row, 5000 in all.
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    if (Status s = checkImageSize(size.width(), size.height(), std::max(depth, 8),
                                  imaging_errors::kInvalidFormat, kSource);
        !s)
        return s.error();
    return ReadBudget::bytesFor(size.width(), size.height(), std::max(depth, 8));
}

Result<QImage> readImage(QImageReader& reader, const ReadProgress& progress, bool pooled) {
    if (Result<qint64> announced = announcedBytes(reader); !announced)
        return announced.error();
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    QImage image;
    // A pooled image is made only when size and format are known ahead, so the reader can decode
    // into it.
    if (pooled && size.isValid() && format != QImage::Format_Invalid)
        image = PixelMemory::instance().createImage(size.width(), size.height(), format);
    if (!reader.read(&image) || image.isNull()) {
        // A read stopped by a cancel through `progress` reports the cancel, not a decoding error.
        if (progress.cancelled())
            return ReadProgress::cancelledError();
        return imagingError(imaging_errors::kInvalidFormat,
                            QStringLiteral("Cannot read the image: %1").arg(reader.errorString()),
                            kSource);
    }
    return image;
}

Result<std::unique_ptr<QtPages>> openQtPages(const QByteArray& data, const QString& fileName,
                                             FileFormat format, int pageLimit,
                                             ReadProgress& progress) {
    if (format == FileFormat::Tiff)
        return openTiffPages(data, pageLimit, progress);
    if (format == FileFormat::Gif)
        return openGifFrames(data, fileName, pageLimit, progress);
    auto pages = std::make_unique<NumberedPages>(data, format, progress);
    if (!pages->canRead())
        return imagingError(imaging_errors::kInvalidFormat,
                            QStringLiteral("Not a valid %1 file")
                                .arg(QString::fromLatin1(qtFormatName(format)).toUpper()),
                            kSource);
    // The count is looked up only after canRead has accepted the file.
    pages->findCount(pageLimit);
    return std::unique_ptr<QtPages>(std::move(pages));
}

}  // namespace quarzo
