/*
 * Exposes the imaging object's image list. Readers look at the object's state directly. Each
 * change is written as a callback for changeState, which copies the state, applies the edit and
 * commits it, with an undo step unless the text is "no undo". The index checks run before
 * changeState, so a refused request records nothing.
 */
#include "imaging/Images.h"

#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"

namespace quarzo {

namespace {
Error outOfRange(int i, const QString& source) {
    return imagingError(imaging_errors::kSubscriptOutOfRange,
                        QStringLiteral("Image index %1 out of range").arg(i), source);
}
}  // namespace

int Images::count() const {
    return int(m_object.state().images.size());
}

const Image& Images::item(int i) const {
    // A function-local static, so the reference returned for a bad index stays valid after the
    // call.
    static const Image none;
    const QList<Image>& list = m_object.state().images;
    return i >= 0 && i < list.size() ? list[i] : none;
}

int Images::currentIndex() const {
    return m_object.state().current;
}

Status Images::add(const Image& image, int position, const QString& undoText) {
    if (image.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image to add"),
                            QStringLiteral("Images.Add"));
    return m_object.changeState(undoText, QStringLiteral("Add Image"), [&](ImagingState& state) {
        // The 1-based position becomes a 0-based index. In a list of 3, position 2 inserts at 1,
        // while 0, a negative position, or 4 and above append at 3.
        const int at = position <= 0 || position > state.images.size() ? int(state.images.size())
                                                                       : position - 1;
        state.images.insert(at, image);
        state.current = at;
        return Status::success();
    });
}

Status Images::remove(int i, const QString& undoText) {
    if (i < 0 || i >= count())
        return outOfRange(i, QStringLiteral("Images.Remove"));
    return m_object.changeState(undoText, QStringLiteral("Remove Image"), [&](ImagingState& state) {
        state.images.removeAt(i);
        // A current image after the removed one moves down with it. If the removed image was
        // current, the same index now names the next image. When the last image was removed,
        // renumber clamps current to the new last index as the state is committed.
        if (state.current > i)
            state.current--;
        return Status::success();
    });
}

Status Images::remove(const Image& image, const QString& undoText) {
    // The index alone could name another image, so the entry there must also share the caller's
    // pixel buffer. A copy taken from this list meets that test.
    if (image.index() < 0 || image.index() >= count() ||
        !item(image.index()).sharesPixelsWith(image))
        return imagingError(imaging_errors::kSubscriptOutOfRange,
                            QStringLiteral("The image is not in this list"),
                            QStringLiteral("Images.Remove"));
    return remove(image.index(), undoText);
}

Status Images::clear(const QString& undoText) {
    return m_object.changeState(undoText, QStringLiteral("Clear Images"), [](ImagingState& state) {
        state.images.clear();
        state.current = -1;
        return Status::success();
    });
}

Status Images::setCurrent(int i) {
    if (i < 0 || i >= count())
        return outOfRange(i, QStringLiteral("Images.Current"));
    // Only the current image changes, and the "no undo" text keeps this out of the history.
    return m_object.changeState(QStringLiteral("no undo"), {}, [&](ImagingState& state) {
        state.current = i;
        return Status::success();
    });
}

}  // namespace quarzo
