/*
 * Implements the import calls of an imaging object. Each call obtains images from a file read, a
 * given picture, the clipboard, another object's state or a freshly filled image, and hands them
 * to the object's changeState, so the new list and its undo step are applied in one place.
 * replaceList installs a new list with the first image current. FromObject instead copies the
 * other object's whole state, current index included. Any failure before changeState returns its
 * error and leaves the list as it was.
 */
#include "imaging/Import.h"

#include "imaging/formats/ImageFileReader.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"
#include "imaging/PixelMath.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRgba64>

namespace quarzo {

namespace {

// The lambda captures `images` by reference and moves it only when changeState runs it.
// changeState edits a copy of the state, so if the change fails the live list is untouched.
Status replaceList(ImagingObject& object, QList<Image> images, const QString& undoText,
                   const QString& description) {
    return object.changeState(undoText, description, [&](ImagingState& state) {
        state.images = std::move(images);
        state.current = 0;
        return Status::success();
    });
}

// A new image of `type` whose every pixel is `color`.
Result<Image> filledImage(int width, int height, const Color& color, ImageType type,
                          const QString& source) {
    // Any alpha below 255 makes storageFormat choose a format for the type that can hold
    // transparency; an opaque colour passes false.
    const bool transparent = color.alpha != 255;
    Result<QImage> allocated = allocateImage(width, height, storageFormat(type, transparent),
                                             imaging_errors::kInvalidValue, source);
    if (!allocated)
        return allocated.error();
    QImage pixels = std::move(allocated).value();
    // The 8-bit components are widened by 257 (255 becomes 65535) before luma16 so gray types get
    // a 16-bit luma. For white that is 65535, which to8Bit maps back to 255.
    const quint16 gray16 =
        luma16(quint32(color.red * 257), quint32(color.green * 257), quint32(color.blue * 257));
    switch (type) {
        case ImageType::Mono:
            // The table holds black at index 0 and white at index 1. The fill uses index 1 when
            // the 8-bit luma is at least 128. For example, gray (128,128,128) gives gray16 32896
            // and to8Bit 128, so the image is white.
            pixels.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            pixels.fill(to8Bit(gray16) >= 128 ? 1u : 0u);
            break;
        case ImageType::Colormapped:
            // The single table entry is built with qRgb, so it is opaque, and every pixel uses
            // index 0.
            pixels.setColorTable({qRgb(color.red, color.green, color.blue)});
            pixels.fill(0u);
            break;
        case ImageType::ColormappedAlpha:
            // This is the same single entry, but toRgba keeps the colour's alpha.
            pixels.setColorTable({color.toRgba()});
            pixels.fill(0u);
            break;
        case ImageType::Gray8:
            pixels.fill(uint(to8Bit(gray16)));
            break;
        case ImageType::Gray16Alpha:
            // A transparent colour is written through QColor as a 16-bit gray with a 16-bit alpha.
            // An opaque colour passes gray16 straight to fill as the pixel value.
            if (transparent)
                pixels.fill(QColor::fromRgba64(gray16, gray16, gray16, quint16(color.alpha * 257)));
            else
                pixels.fill(uint(gray16));
            break;
        case ImageType::Rgb24:
            pixels.fill(qRgb(color.red, color.green, color.blue));
            break;
        case ImageType::Rgba32:
            pixels.fill(color.toRgba());
            break;
    }
    return Image(std::move(pixels), type);
}

}  // namespace

// The reporter wraps the object's progressCallback, which is empty when the object was made not to
// report progress, and reaches readImageFile through ReadControl. A read error, including a
// cancel, returns before changeState, so the list stays as it was.
Status Import::FromFile(const QString& fileName, int page, const QString& undoText) {
    // A long read reports its progress, and may be cancelled, like any long operation.
    ProgressReporter reporter(m_object.progressCallback(), QStringLiteral("Load"));
    ReadControl control{&reporter};
    Result<QList<Image>> images = readImageFile(fileName, page, &control);
    if (!images)
        return images.error();
    return replaceList(m_object, std::move(images).value(), undoText, QStringLiteral("Load"));
}

Status Import::fromPicture(const QImage& picture, const QString& undoText) {
    // A null QImage is rejected before changeState, so no undo step is recorded.
    if (picture.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No picture"),
                            QStringLiteral("Import.FromPicture"));
    return replaceList(m_object, {Image::fromQImage(picture)}, undoText,
                       QStringLiteral("Import Picture"));
}

Status Import::fromClipboard(const QString& undoText) {
    const QString source = QStringLiteral("Import.FromClipboard");
    // The clipboard needs a QGuiApplication. Under a plain QCoreApplication, or with no
    // application at all, the call fails with kObjectNotSet and never touches the clipboard.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No clipboard"), source);
    const QImage picture = QGuiApplication::clipboard()->image();
    // A clipboard without image data yields a null QImage, which is reported as kInvalidFormat.
    if (picture.isNull())
        return imagingError(imaging_errors::kInvalidFormat,
                            QStringLiteral("The clipboard holds no picture"), source);
    return replaceList(m_object, {Image::fromQImage(picture)}, undoText, QStringLiteral("Paste"));
}

Status Import::FromObject(const ImagingObject& other, const QString& undoText) {
    // The other object's state is copied once before changeState. The lambda then assigns the
    // whole copy, current index included, to the working state.
    const ImagingState copied = other.state();
    return m_object.changeState(undoText, QStringLiteral("Copy Image"), [&](ImagingState& state) {
        state = copied;
        return Status::success();
    });
}

Status Import::FromNew(int width, int height, const Color& color, int typeCode,
                       const QString& undoText) {
    const QString source = QStringLiteral("Import.FromNew");
    // An unknown type code fails with kInvalidValue, naming the code, before any memory is
    // allocated.
    const std::optional<ImageType> type = imageTypeFromCode(typeCode);
    if (!type)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Invalid image type %1").arg(typeCode), source);
    // A bad size or a failed allocation comes back from allocateImage as an error, and the list is
    // left unchanged.
    Result<Image> image = filledImage(width, height, color, *type, source);
    if (!image)
        return image.error();
    return replaceList(m_object, {std::move(image).value()}, undoText, QStringLiteral("New Image"));
}

}  // namespace quarzo
