#pragma once

#include "core/Error.h"

#include <QImage>
#include <QString>

namespace quarzo {

class ImagingObject;

// Writes the current image out.
class Export {
  public:
    explicit Export(ImagingObject& object) : m_object(object) {}
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

    // Writes the current image to `fileName` in the format of `formatCode` (1 JPEG, 2 PNG,
    // 3 TIFF, 4 PCX, 5 Targa, 6 BMP, 7 WMF, 8 EMF, 9 PSD, 10 WBMP), whatever the extension.
    // `option` is the JPEG quality 1..100 (0: 90) and is ignored by the other formats. With
    // `overwrite` false an existing file is an error. On success the image's changed mark is
    // cleared.
    Status toFile(const QString& fileName, int formatCode, int option = 0, bool overwrite = true);
    // The current image as a picture (shares pixels); a null image when there is none.
    QImage toPicture() const;
    Status toClipboard() const;

  private:
    ImagingObject& m_object;
};

}  // namespace quarzo
