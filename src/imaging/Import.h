#pragma once

#include "core/Error.h"
#include "imaging/Color.h"

#include <QImage>
#include <QString>

namespace quarzo {

class ImagingObject;

// Puts images into an imaging object. Each import replaces the image list with what it brings
// (the first image current) as one undo step; on failure the list stays as it was.
class Import {
  public:
    explicit Import(ImagingObject& object) : m_object(object) {}
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;

    // Page 0 brings every image of the file in order (TIFF pages, GIF frames, ICO entries);
    // page n >= 1 only the n-th. A long read reports progress to the object's receiver, which
    // may cancel it (error errors::kIgnored, list unchanged).
    Status FromFile(const QString& fileName, int page = 0, const QString& undoText = {});
    Status fromPicture(const QImage& picture, const QString& undoText = {});
    Status fromClipboard(const QString& undoText = {});
    // Copies the image list and current image of another object (pixels shared).
    Status FromObject(const ImagingObject& other, const QString& undoText = {});
    // A new image of the given size and type code, filled with `color`.
    Status FromNew(int width, int height, const Color& color, int typeCode,
                   const QString& undoText = {});

  private:
    ImagingObject& m_object;
};

}  // namespace quarzo
