#include "imaging/formats/ImageFileWriter.h"

#include "imaging/formats/Codecs.h"
#include "imaging/formats/FileFormat.h"
#include "imaging/formats/JpegEncoder.h"
#include "imaging/formats/PngEncoder.h"
#include "imaging/formats/TiffEncoder.h"
#include "imaging/ImagingErrors.h"
#include "imaging/TypeConversion.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Export.ToFile");

// The type an image is written as in a Qt format that cannot hold its own type.
ImageType typeForQtFormat(FileFormat format, ImageType type) {
    switch (format) {
        case FileFormat::Jpeg:
            switch (type) {
                case ImageType::Mono:
                case ImageType::Gray8:
                case ImageType::Gray16Alpha:
                    return ImageType::Gray8;
                default:
                    return ImageType::Rgb24;
            }
        case FileFormat::Tiff:
            // Qt writes TIFF palettes without alpha.
            return type == ImageType::ColormappedAlpha ? ImageType::Rgba32 : type;
        case FileFormat::Bmp:
            return type == ImageType::Gray16Alpha ? ImageType::Gray8 : type;
        case FileFormat::Wbmp:
            return ImageType::Mono;
        default:
            return type;
    }
}

Status writeWithQt(const Image& image, FileFormat format, int option, QIODevice& out) {
    Result<Image> prepared = convertImageType(image, typeForQtFormat(format, image.type()));
    if (!prepared)
        return prepared.error();
    // Text entries go through Qt's writer, which stores them.
    const bool text = image.textMetadata().keep && !image.textMetadata().entries.isEmpty();
    std::optional<Status> direct;
    if (format == FileFormat::Png && !text)
        direct = encodePngFast(prepared->pixels(), out);
    else if (format == FileFormat::Tiff && !text)
        direct = encodeTiffFast(prepared->pixels(), out);
    else if (format == FileFormat::Jpeg && !text)
        direct =
            encodeJpegDirect(prepared->pixels(), option >= 1 && option <= 100 ? option : 90, out);
    if (direct)
        return *direct;
    QImageWriter writer(&out, qtFormatName(format));
    if (format == FileFormat::Jpeg)
        writer.setQuality(option >= 1 && option <= 100 ? option : 90);
    // TIFF stays uncompressed, as sensors and libvips write it: several times faster to
    // write and to read than LZW.
    if (format == FileFormat::Tiff)
        writer.setCompression(0);
    if (format == FileFormat::Png)
        writer.setQuality(80);  // zlib's fast levels
    if (image.textMetadata().keep)
        for (const MetadataEntry& e : image.textMetadata().entries)
            writer.setText(e.key, e.value);
    if (!writer.write(prepared->pixels()))
        return imagingError(imaging_errors::kInvalidFormat,
                            QStringLiteral("Cannot encode the image: %1").arg(writer.errorString()),
                            kSource);
    return Status::success();
}

// Writes the file of `formatCode` to a device.
Status writeImage(const Image& image, int formatCode, int option, QIODevice& out) {
    const FileFormat format = fileFormatFromCode(formatCode);
    if (!isWritable(format))
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Invalid file format code %1").arg(formatCode), kSource);
    if (image.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image"), kSource);
    const OwnCodec* codec = ownCodec(format);
    if (!codec) {
        const Status written = writeWithQt(image, format, option, out);
        if (!written)
            return Error{written.error().number, written.error().description, kSource};
        return written;
    }
    Result<QByteArray> bytes = codec->encode(image);
    if (!bytes)
        return Error{bytes.error().number, bytes.error().description, kSource};
    if (out.write(bytes.value()) != bytes->size())
        return imagingError(imaging_errors::kPathAccess, out.errorString(), kSource);
    return Status::success();
}

}  // namespace

Result<QByteArray> encodeImage(const Image& image, int formatCode, int option) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (Status s = writeImage(image, formatCode, option, buffer); !s)
        return s.error();
    return bytes;
}

Status writeImageFile(const Image& image, const QString& fileName, int formatCode, int option) {
    // Written beside the target and renamed over it when complete: a failure never leaves a
    // half-written file under the target's name. (No fsync: QSaveFile's costs more than the
    // encoding of a large image.)
    const QFileInfo target(fileName);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    auto failed = [&](const QString& why) {
        return imagingError(imaging_errors::kPathAccess,
                            QStringLiteral("Cannot write %1: %2").arg(fileName, why), kSource);
    };
    // Argument errors come before any file is made.
    if (!isWritable(fileFormatFromCode(formatCode)))
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Invalid file format code %1").arg(formatCode), kSource);
    if (image.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image"), kSource);
    if (target.isDir())
        return failed(QStringLiteral("it is a folder"));
    if (!file.open())
        return failed(file.errorString());
    if (Status s = writeImage(image, formatCode, option, file); !s)
        return s.error().number == imaging_errors::kPathAccess ? failed(file.errorString()) : s;
    if (!file.flush())
        return failed(file.errorString());
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
    // Permissions as a newly created file would have, not the temporary file's 0600.
    QFile::setPermissions(target.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadGroup | QFile::ReadOther);
    return Status::success();
}

}  // namespace quarzo
