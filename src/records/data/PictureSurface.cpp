/*
 * Holds either a picture put in by setPicture() or a stored one whose decoding waits in a loader,
 * and paints it at the top-left corner. picture() runs the loader at most once and then drops it,
 * so painting and callers share the decoded image.
 */
#include "records/data/PictureSurface.h"

#include <QPainter>

namespace quarzo {

PictureSurface::PictureSurface(QWidget* parent) : QWidget(parent) {}

QImage PictureSurface::picture() const {
    if (m_present && m_image.isNull() && m_loader) {
        m_image = m_loader();
        m_loader = nullptr;
    }
    return m_present ? m_image : QImage();
}

void PictureSurface::setPicture(const QImage& picture) {
    m_present = !picture.isNull();
    m_image = picture;
    m_loader = nullptr;
    update();
    Q_EMIT pictureSet(picture);
}

void PictureSurface::clearForDisplay() {
    m_present = false;
    m_image = QImage();
    m_loader = nullptr;
    update();
}

void PictureSurface::showStored(bool present, std::function<QImage()> loader) {
    m_present = present;
    m_image = QImage();
    // With no picture the loader is dropped, so picture() never calls it.
    m_loader = present ? std::move(loader) : nullptr;
    update();
}

void PictureSurface::paintEvent(QPaintEvent*) {
    const QImage shown = picture();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, shown);
}

}  // namespace quarzo
