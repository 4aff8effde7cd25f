/*
 * Turns a file's bytes into Images. The format comes from the content's signature, or from the
 * file name when no signature matches. The bytes then go to a direct PNG, TIFF or JPEG decoder
 * when it accepts them, to Qt's readers through QtPages, or to the program's own codec. Pages read
 * through Qt are each admitted to a ReadBudget at their announced size before any is decoded, then
 * settled against their decoded size. Each decoded QImage is wrapped with its file name, format,
 * text entries and a file metadata list.
 */
#include "imaging/formats/ImageFileReader.h"

#include "imaging/formats/Codecs.h"
#include "imaging/formats/FileFormat.h"
#include "imaging/formats/JpegDecoder.h"
#include "imaging/formats/PngDecoder.h"
#include "imaging/formats/QtPages.h"
#include "imaging/formats/ReadBudget.h"
#include "imaging/formats/TiffDecoder.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Import.FromFile");

Error formatError(const QString& description) {
    return imagingError(imaging_errors::kInvalidFormat, description, kSource);
}

// Qt's readers fill a cut-off JPEG or GIF with gray and report success; these checks catch a
// missing end of stream.
Status checkComplete(FileFormat format, const QByteArray& data) {
    // Only the last 4096 bytes are searched for the end-of-image marker FF D9, so some trailing
    // bytes after it are tolerated; a shorter file is searched whole.
    if (format == FileFormat::Jpeg) {
        const qsizetype tail = std::min<qsizetype>(data.size(), 4096);
        if (data.right(tail).lastIndexOf("\xFF\xD9") < 0)
            return formatError(QStringLiteral("The JPEG file is truncated"));
    } else if (format == FileFormat::Bmp && data.size() >= 30) {
        // Uncompressed bitmaps must hold every row.
        const auto* u = reinterpret_cast<const uchar*>(data.constData());
        // Byte 10 holds the offset of the pixel data and byte 14 the header size; a header of 40
        // bytes or more carries the width, height, bit count and compression read below.
        const quint32 offset = qFromLittleEndian<quint32>(u + 10);
        const quint32 header = qFromLittleEndian<quint32>(u + 14);
        if (header >= 40 && data.size() >= 34) {
            const qint64 width = qFromLittleEndian<qint32>(u + 18);
            // The absolute value is taken because a negative height marks a top-down bitmap.
            const qint64 height = std::abs(qint64(qFromLittleEndian<qint32>(u + 22)));
            const int bits = qFromLittleEndian<quint16>(u + 28);
            const quint32 compression = qFromLittleEndian<quint32>(u + 30);
            // Rows are padded to whole 32-bit words: a width of 10 at 24 bits gives (240 + 31) /
            // 32 * 4 = 32 bytes per row.
            const qint64 stride = (width * bits + 31) / 32 * 4;
            // Only compression 0 (none) and 3 (bit fields) store plain rows, so only they are
            // measured; run-length files and non-positive widths pass unchecked.
            if ((compression == 0 || compression == 3) && width > 0 &&
                qint64(offset) + stride * height > data.size())
                return formatError(QStringLiteral("The BMP file is truncated"));
        }
    } else if (format == FileFormat::Gif) {
        // The trailer byte 0x3B is looked for among the last 16 bytes, so a few stray bytes after
        // it still pass.
        const qsizetype tail = std::min<qsizetype>(data.size(), 16);
        if (!data.right(tail).contains('\x3B'))
            return formatError(QStringLiteral("The GIF file is truncated"));
    }
    return Status::success();
}

// Reads pages `page` (0: all) of a file Qt decodes. Every page is admitted to the budget from
// its header before the first one is decoded.
Result<QList<QImage>> readPages(QtPages& pages, int page, ReadBudget& budget,
                                ReadProgress& progress) {
    // Page 0 always passes this test; a page past the count is refused before the budget is
    // touched.
    if (page > pages.count())
        return imagingError(imaging_errors::kSubscriptOutOfRange,
                            QStringLiteral("The file has no page %1").arg(page), kSource);
    // Page 3 reads index 2 alone (first 2, end 3); page 0 reads indices 0 to count - 1.
    const int first = page == 0 ? 0 : page - 1;
    const int end = page == 0 ? pages.count() : page;
    if (Status s = budget.checkPageCount(end - first); !s)
        return s.error();
    // The announced sizes are kept so that each decoded page can be settled against what was
    // admitted for it.
    QList<qint64> announced;
    for (int i = first; i < end; ++i) {
        Result<qint64> bytes = pages.decodedBytes(i);
        if (!bytes)
            return bytes.error();
        if (Status s = budget.admit(*bytes); !s)
            return s.error();
        announced.append(*bytes);
    }
    // Progress is told the budget's whole use once every page of this read has been admitted.
    progress.expect(budget.used());
    QList<QImage> images;
    // Pages are read in increasing index order, which sources that compose each frame on the
    // earlier ones rely on.
    for (int i = first; i < end; ++i) {
        Result<QImage> image = pages.read(i);
        if (!image)
            return image.error();
        if (Status s = budget.settle(announced[i - first], image->sizeInBytes()); !s)
            return s.error();
        images.append(std::move(image).value());
    }
    return images;
}

Result<QList<QImage>> readWithQt(const QByteArray& data, const QString& fileName, FileFormat format,
                                 int page, ReadBudget& budget, ReadProgress& progress) {
    // The common PNG variants go through libspng into pooled memory.
    if (format == FileFormat::Png) {
        // An empty optional means the direct decoder declined this variant, and control falls
        // through to the paths below; a present result, success or error, is final.
        if (std::optional<Result<QImage>> direct = decodePngDirect(data, &progress)) {
            if (!direct->ok())
                return Error{direct->error().number, direct->error().description, kSource};
            // The direct path yields one image, so only page 0 or 1 succeeds; the page is checked
            // after the decode.
            if (page > 1)
                return imagingError(imaging_errors::kSubscriptOutOfRange,
                                    QStringLiteral("The file has no page %1").arg(page), kSource);
            return QList<QImage>{std::move(*direct).value()};
        }
    }
    // Plain uncompressed TIFF (what sensors write) is read directly.
    if (format == FileFormat::Tiff && page <= 1) {
        if (std::optional<Result<QImage>> direct = decodeTiffDirect(data)) {
            if (!direct->ok())
                return Error{direct->error().number, direct->error().description, kSource};
            return QList<QImage>{std::move(*direct).value()};
        }
    }
    // JPEG goes straight through libjpeg-turbo into pooled memory when it can.
    if (format == FileFormat::Jpeg) {
        if (std::optional<Result<QImage>> direct = decodeJpegDirect(data, &progress)) {
            if (!direct->ok())
                return Error{direct->error().number, direct->error().description, kSource};
            if (page > 1)
                return imagingError(imaging_errors::kSubscriptOutOfRange,
                                    QStringLiteral("The file has no page %1").arg(page), kSource);
            return QList<QImage>{std::move(*direct).value()};
        }
    }
    // Reached only by files bound for Qt's readers, after every direct decoder for the format has
    // declined.
    if (Status s = checkComplete(format, data); !s)
        return s.error();
    // Page 0 looks for one page more than a read may bring, to refuse such files.
    const int pageLimit = page == 0 ? kMaxPagesPerFile + 1 : page;
    Result<std::unique_ptr<QtPages>> pages =
        openQtPages(data, fileName, format, pageLimit, progress);
    if (!pages)
        return pages.error();
    return readPages(**pages, page, budget, progress);
}

// Own codecs give one image. The page is checked only after the whole file has decoded, so asking
// for page 2 of a valid file still costs a full decode.
Result<QList<QImage>> readWithOwnCodec(const QByteArray& data, FileFormat format, int page) {
    const OwnCodec* codec = ownCodec(format);
    if (!codec)
        return formatError(QStringLiteral("Unknown file format"));
    Result<QImage> image = codec->decode(data);
    if (!image)
        return Error{image.error().number, image.error().description, kSource};
    if (page > 1)
        return imagingError(imaging_errors::kSubscriptOutOfRange,
                            QStringLiteral("The file has no page %1").arg(page), kSource);
    return QList<QImage>{std::move(image).value()};
}

QString sourceDepth(const QImage& image) {
    // The depth of the decoded QImage, which can differ from the depth stored in the file.
    return QString::number(image.depth());
}

}  // namespace

Result<QList<Image>> readImageData(const QByteArray& data, const QString& fileName, int page,
                                   ReadControl* control) {
    // A negative page is refused before the data is looked at.
    if (page < 0)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Invalid page %1").arg(page), kSource);
    if (data.isEmpty())
        return formatError(QStringLiteral("The file is empty"));
    // The signature check sees at most the first 64 bytes, and the extension is used only when no
    // signature matches, so the content wins over a wrong extension.
    FileFormat format =
        formatFromSignature(QByteArrayView(data).first(std::min<qsizetype>(64, data.size())));
    if (format == FileFormat::Unknown)
        format = formatFromExtension(fileName);
    if (format == FileFormat::Unknown)
        return formatError(QStringLiteral("Unknown file format"));

    ReadProgress progress(control, data.size());
    ReadBudget budget(fileName);
    // Formats Qt can name go through readWithQt, with the budget and progress; the rest go to the
    // program's own codecs.
    Result<QList<QImage>> decoded = qtFormatName(format)
                                        ? readWithQt(data, fileName, format, page, budget, progress)
                                        : readWithOwnCodec(data, format, page);
    // finish runs before the result is checked, so progress is closed on failure as well.
    progress.finish();
    if (!decoded)
        return decoded.error();
    // A cancel that came as the last page ended still cancels.
    if (progress.cancelled())
        return ReadProgress::cancelledError();

    QList<Image> images;
    const QList<QImage>& pictures = decoded.value();
    for (int i = 0; i < pictures.size(); ++i) {
        const QImage& picture = pictures[i];
        Image image = Image::fromQImage(picture);
        image.setFileName(fileName);
        image.setFileFormat(fileFormatCode(format));
        image.setName(QFileInfo(fileName).fileName());
        for (const QString& key : picture.textKeys())
            image.textMetadata().entries.append({key, picture.text(key)});
        image.textMetadata().keep = true;
        auto& info = image.fileMetadata();
        // "Page" is the requested page when one was asked for, else the image's position; "Pages"
        // is 1 for a single-page request.
        info.entries = {
            {QStringLiteral("Format"), defaultExtension(format).toUpper()},
            {QStringLiteral("Page"), QString::number(page > 0 ? page : i + 1)},
            {QStringLiteral("Pages"), QString::number(page > 0 ? 1 : pictures.size())},
            {QStringLiteral("Bits per pixel"), sourceDepth(picture)},
        };
        if (picture.dotsPerMeterX() > 0)
            info.entries.append(
                {QStringLiteral("Dots per metre"), QStringLiteral("%1 x %2")
                                                       .arg(picture.dotsPerMeterX())
                                                       .arg(picture.dotsPerMeterY())});
        info.keep = true;
        images.append(std::move(image));
    }
    return images;
}

Result<QList<Image>> readImageFile(const QString& fileName, int page, ReadControl* control) {
    QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return imagingError(imaging_errors::kFileNotFound,
                            QStringLiteral("File not found: %1").arg(fileName), kSource);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return imagingError(imaging_errors::kPathAccess,
                            QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()),
                            kSource);
    // Large files are mapped, not copied: decoders read them in place. Small ones are read,
    // so that a file cut short by another program while we read it cannot fault a mapping.
    const qint64 size = file.size();
    // Files over 16 MiB are mapped.
    if (size > (qint64(16) << 20)) {
        if (uchar* mapped = file.map(0, size)) {
            // fromRawData wraps the mapping without copying it, so the mapping is released only
            // after readImageData has returned.
            const QByteArray data =
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size));
            Result<QList<Image>> images = readImageData(data, fileName, page, control);
            file.unmap(mapped);
            return images;
        }
    }
    // Also the path taken when mapping fails.
    const QByteArray data = file.readAll();
    return readImageData(data, fileName, page, control);
}

}  // namespace quarzo
