/*
 * Writes the imaging object's current image to a file, hands it out as a QImage, or puts it on the
 * clipboard. Both toFile and toClipboard first refuse a null current image. toFile also clears the
 * image's changed mark through changeState with "no undo", so saving records no history step.
 */
#include "imaging/Export.h"

#include "imaging/formats/ImageFileWriter.h"
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace quarzo {

Status Export::toFile(const QString& fileName, int formatCode, int option, bool overwrite) {
    const QString source = QStringLiteral("Export.ToFile");
    const Image& image = m_object.image();
    if (image.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image to save"),
                            source);
    // Checked before writing, so a refused overwrite leaves both the file and the changed mark as
    // they were.
    if (!overwrite && QFileInfo::exists(fileName))
        return imagingError(imaging_errors::kPathAccess,
                            QStringLiteral("File already exists: %1").arg(fileName), source);
    if (Status s = writeImageFile(image, fileName, formatCode, option); !s)
        return s;
    // Reached only after a successful write; a failed write returns above with the changed mark
    // still set.
    return m_object.changeState(QStringLiteral("no undo"), {}, [](ImagingState& state) {
        state.images[state.current].setChanged(false);
        return Status::success();
    });
}

QImage Export::toPicture() const {
    return m_object.image().pixels();
}

Status Export::toClipboard() const {
    const QString source = QStringLiteral("Export.ToClipboard");
    if (m_object.image().isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image"), source);
    // The clipboard needs a GUI application, so under a plain QCoreApplication this returns an
    // error instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No clipboard"), source);
    QGuiApplication::clipboard()->setImage(m_object.image().pixels());
    return Status::success();
}

}  // namespace quarzo
