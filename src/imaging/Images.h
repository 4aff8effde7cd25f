#pragma once

#include "core/Error.h"
#include "imaging/Image.h"

#include <QString>

namespace quarzo {

class ImagingObject;

// The image list of an imaging object, one of its images current.
class Images {
  public:
    explicit Images(ImagingObject& object) : m_object(object) {}
    Images(const Images&) = delete;
    Images& operator=(const Images&) = delete;

    int count() const;
    // Image i (from 0); a null image when i is out of range.
    const Image& item(int i) const;
    int currentIndex() const;

    // Inserts `image` at 1-based `position`; 0, or a position beyond the list, adds it at the
    // end. The added image becomes current.
    Status add(const Image& image, int position = 0, const QString& undoText = {});
    // Removes image i; the image after it (or the new last one) becomes current.
    Status remove(int i, const QString& undoText = {});
    // Removes an image of this list, found by its index.
    Status remove(const Image& image, const QString& undoText = {});
    Status clear(const QString& undoText = {});
    // Makes image i current; not an undo step.
    Status setCurrent(int i);

  private:
    ImagingObject& m_object;
};

}  // namespace quarzo
