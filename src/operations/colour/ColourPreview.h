#pragma once

#include "core/Error.h"
#include "imaging/conversion/DisplayRange.h"

#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;

namespace quarzo {

class ImagingObject;

// The preview of a colour dialog: a private imaging object holding the working image reduced
// to fit a free area of the dialog, shown in a picture box centred in that area. An adjusted
// preview applies the dialog's operation to the copy, shows it and undoes it again, so the
// working image and its history are never touched and every refresh starts from the same copy.
class ColourPreview {
  public:
    using Adjustment = std::function<Status(ImagingObject&)>;

    explicit ColourPreview(QLabel& box);
    ~ColourPreview();

    // Reduces the current image of `source` to fit `fit` (pixels) by one resampling pass,
    // keeping its proportions and never enlarging it, and shows it unchanged, centred in
    // `centreIn` (client pixels of the dialog).
    Status build(const ImagingObject& source, const QSize& fit, const QRect& centreIn);
    // Shows the copy as `adjust` makes it.
    Status showAdjusted(const Adjustment& adjust);
    // Applies and undoes `adjust` without showing anything.
    Status runAdjusted(const Adjustment& adjust);
    void showUnchanged();
    // Empties the picture box.
    void clear();
    // Drops the copy.
    void release();
    bool isBuilt() const { return bool(m_copy); }

    // The reduced copy (null before build and after release).
    const ImagingObject* copy() const { return m_copy.get(); }

  private:
    Status adjustAndShow(const Adjustment& adjust, bool show);
    void show();

    QLabel& m_box;
    std::unique_ptr<ImagingObject> m_copy;
    DisplayRange m_range;  // of the working image the copy was made from
    QRect m_area;
};

// Runs a refresh once the events already queued are handled, so that a burst of scroll-bar
// changes costs one refresh.
class CoalescedRefresh {
  public:
    explicit CoalescedRefresh(std::function<void()> refresh);
    void request();
    bool pending() const { return m_timer.isActive(); }

  private:
    QTimer m_timer;
};

}  // namespace quarzo
