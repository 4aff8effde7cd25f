#include "operations/colour/ColourPreview.h"

#include "imaging/conversion/DisplayRange.h"
#include "imaging/ImagingObject.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quarzo {

namespace {
constexpr int kResizeMethod = 4;
const QString kNoUndo = QStringLiteral("no undo");
}  // namespace

ColourPreview::ColourPreview(QLabel& box) : m_box(box) {}

ColourPreview::~ColourPreview() = default;

Status ColourPreview::build(const ImagingObject& source, const QSize& fit, const QRect& centreIn) {
    m_area = centreIn;
    auto copy = std::make_unique<ImagingObject>(ImagingOptions::preview());
    // The list is copied with its pixels shared; only the reduction below reads them.
    if (Status s = copy->importer().FromObject(source, kNoUndo); !s)
        return s;
    const quarzo::Image& image = copy->image();
    if (image.isNull())
        return Error{errors::kObjectNotSet, QStringLiteral("No image"), QStringLiteral("Preview")};
    // Fits the free area whatever the proportions (portrait radiographs are common).
    const double scale = std::min({double(std::max(1, fit.width())) / image.width(),
                                   double(std::max(1, fit.height())) / image.height(), 1.0});
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    if (width != image.width() || height != image.height()) {
        if (Status s = copy->effects().Resize(width, height, kResizeMethod, kNoUndo); !s)
            return s;
    }
    m_copy = std::move(copy);
    // The range of the image being changed, for every refresh: an adjustment shows as the change
    // it makes, not stretched back to the adjusted copy's own range.
    m_range = display::rangeOf(source.image().pixels());
    show();
    return {};
}

Status ColourPreview::showAdjusted(const Adjustment& adjust) {
    return adjustAndShow(adjust, true);
}

Status ColourPreview::runAdjusted(const Adjustment& adjust) {
    return adjustAndShow(adjust, false);
}

Status ColourPreview::adjustAndShow(const Adjustment& adjust, bool showIt) {
    if (!m_copy)
        return {};
    const int before = m_copy->undoCount();
    const Status status = adjust(*m_copy);
    if (status && showIt)
        show();
    // Back to the unadjusted copy (an adjustment that changed nothing recorded no step).
    if (m_copy->undoCount() > before)
        m_copy->Undo();
    return status;
}

void ColourPreview::showUnchanged() {
    if (m_copy)
        show();
}

void ColourPreview::clear() {
    m_box.setPixmap(QPixmap());
}

void ColourPreview::release() {
    m_copy.reset();
}

void ColourPreview::show() {
    // A 16-bit copy is reduced to 8 bits here, for the screen only.
    const QPixmap picture = QPixmap::fromImage(display::shown(m_copy->image().pixels(), m_range));
    m_box.setPixmap(picture);
    m_box.resize(picture.size());
    m_box.move(m_area.x() + (m_area.width() - picture.width()) / 2,
               m_area.y() + (m_area.height() - picture.height()) / 2);
}

CoalescedRefresh::CoalescedRefresh(std::function<void()> refresh) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, std::move(refresh));
}

void CoalescedRefresh::request() {
    if (!m_timer.isActive())
        m_timer.start();
}

}  // namespace quarzo
