#include "workspace/thumbnails/ThumbnailSlot.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quarzo {

namespace {

constexpr int kMaxSamplesPerSide = 8;

// Reads one sample of a row as gray or as an unpremultiplied colour.
struct RowReader {
    const QImage& pixels;

    int gray(const uchar* row, int x) const {
        if (pixels.format() == QImage::Format_Grayscale16)
            return reinterpret_cast<const quint16*>(row)[x] >> 8;
        if (pixels.format() == QImage::Format_Grayscale8)
            return row[x];
        return qGray(color(row, x));
    }
    QRgb color(const uchar* row, int x) const {
        switch (pixels.format()) {
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
                return reinterpret_cast<const QRgb*>(row)[x];
            case QImage::Format_ARGB32_Premultiplied:
                return qUnpremultiply(reinterpret_cast<const QRgb*>(row)[x]);
            default:
                return pixels.pixel(x, int((row - pixels.constBits()) / pixels.bytesPerLine()));
        }
    }
};

// The sample positions of output index i over a source of `source` samples reduced to `target`.
struct SampleGrid {
    double step;  // source samples per output sample
    int count;    // samples taken per output sample along this axis
    int at(int i, int k) const { return int((i + (k + 0.5) / count) * step); }
};

SampleGrid gridOf(int source, int target) {
    const double step = double(source) / target;
    return SampleGrid{step, std::clamp(int(std::ceil(step)), 1, kMaxSamplesPerSide)};
}

}  // namespace

ThumbnailSlot::ThumbnailSlot(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void ThumbnailSlot::park(const Image& image) {
    m_image = image;
    m_reduced = reduceToFit(image.pixels(), contentsRect().size());
    update();
}

QImage ThumbnailSlot::reduceToFit(const QImage& pixels, QSize box) {
    if (pixels.isNull() || box.isEmpty())
        return QImage();
    const double scale = std::min(
        {1.0, double(box.width()) / pixels.width(), double(box.height()) / pixels.height()});
    const int width = std::max(1, int(std::lround(pixels.width() * scale)));
    const int height = std::max(1, int(std::lround(pixels.height() * scale)));
    const SampleGrid gx = gridOf(pixels.width(), width);
    const SampleGrid gy = gridOf(pixels.height(), height);
    // Formats only: isGrayscale() would look at every pixel of a 32-bit image.
    const bool gray =
        pixels.format() == QImage::Format_Grayscale8 ||
        pixels.format() == QImage::Format_Grayscale16 ||
        (pixels.colorCount() > 0 && !pixels.hasAlphaChannel() && pixels.isGrayscale());
    const RowReader reader{pixels};
    QImage out(width, height,
               gray ? QImage::Format_Grayscale8
                    : (pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    const int samples = gx.count * gy.count;
    for (int y = 0; y < height; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int ky = 0; ky < gy.count; ++ky) {
                const uchar* row =
                    pixels.constScanLine(std::min(gy.at(y, ky), pixels.height() - 1));
                for (int kx = 0; kx < gx.count; ++kx) {
                    const int sx = std::min(gx.at(x, kx), pixels.width() - 1);
                    if (gray) {
                        sum[0] += reader.gray(row, sx);
                    } else {
                        const QRgb c = reader.color(row, sx);
                        sum[0] += qRed(c);
                        sum[1] += qGreen(c);
                        sum[2] += qBlue(c);
                        sum[3] += qAlpha(c);
                    }
                }
            }
            if (gray)
                line[x] = uchar((sum[0] + samples / 2) / samples);
            else
                reinterpret_cast<QRgb*>(line)[x] =
                    qRgba((sum[0] + samples / 2) / samples, (sum[1] + samples / 2) / samples,
                          (sum[2] + samples / 2) / samples, (sum[3] + samples / 2) / samples);
        }
    }
    return out;
}

void ThumbnailSlot::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_reduced.isNull())
        return;
    // The whole image, fitted and centred.
    const QRect area = contentsRect();
    const QSizeF fitted =
        QSizeF(m_image.width(), m_image.height()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - fitted.width()) / 2,
                        area.top() + (area.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_reduced);
}

void ThumbnailSlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    else if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton)
        Q_EMIT rightPressed();
}

void ThumbnailSlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

}  // namespace quarzo
