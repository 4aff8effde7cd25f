/*
 * A framed white slot that shows a reduced copy of an image and reports mouse clicks. park stores
 * the image and builds the thumbnail with reduceToFit, sized to the contents rect at that moment.
 * paintEvent draws the thumbnail scaled into that rect with the original aspect ratio. reduceToFit
 * averages a grid of up to 4×4 samples for each output pixel: gridOf picks the positions on each
 * axis, addRow adds one source row into per-pixel sums, and a rounded division gives the mean.
 * Resizing the slot after park does not rebuild the thumbnail; painting stretches it.
 */
#include "workspace/thumbnails/ThumbnailSlot.h"

#include "imaging/conversion/DisplayRange.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarzo {

namespace {

// At most 4 samples per axis, 16 per output pixel. Past a 4:1 reduction some source pixels are
// skipped.
constexpr int kMaxSamplesPerSide = 4;

// The sample positions of output index i over a source of `source` samples reduced to `target`.
struct SampleGrid {
    double step;  // source samples per output sample
    int count;    // samples taken per output sample along this axis
    // Example: source 1000, target 100 gives step 10 and count 4. Output 2 samples (2 + 0.125) ×
    // 10 → 21, then 23, 26 and 28.
    int at(int i, int k, int limit) const {
        return std::min(int((i + (k + 0.5) / count) * step), limit - 1);
    }
};

// The scale never exceeds 1, so step is at least 1. A step of 1.5 takes ceil(1.5) = 2 samples.
SampleGrid gridOf(int source, int target) {
    const double step = double(source) / target;
    return SampleGrid{step, std::clamp(int(std::ceil(step)), 1, kMaxSamplesPerSide)};
}

// Adds the samples of one source row at `xs` into `sums` (one gray or four colour channels per
// output pixel, `perPixel` samples each).
// 16-bit gray is shown through `range`, as the view shows it.
void addRow(const QImage& pixels, int y, const std::vector<int>& xs, int perPixel, bool gray,
            DisplayRange range, std::vector<int>& sums) {
    // xs holds perPixel consecutive positions for each output pixel, so i / perPixel is that
    // pixel's index.
    const uchar* row = pixels.constScanLine(y);
    const size_t n = xs.size();
    switch (pixels.format()) {
        case QImage::Format_Grayscale16: {
            const auto* samples = reinterpret_cast<const quint16*>(row);
            for (size_t i = 0; i < n; ++i)
                sums[i / perPixel] += range.shownGray(samples[xs[i]]);
            return;
        }
        case QImage::Format_Grayscale8:
            for (size_t i = 0; i < n; ++i)
                sums[i / perPixel] += row[xs[i]];
            return;
        default:
            break;
    }
    // 32-bit formats are read straight as QRgb. Other formats go through QImage::pixel, which
    // converts them.
    const bool direct = pixels.format() == QImage::Format_RGB32 ||
                        pixels.format() == QImage::Format_ARGB32 ||
                        pixels.format() == QImage::Format_ARGB32_Premultiplied;
    const bool premultiplied = pixels.format() == QImage::Format_ARGB32_Premultiplied;
    // RGBA64 is read as gray with alpha: the first channel goes through `range`, and the alpha is
    // scaled by 257, so 65535 becomes 255.
    const bool grayAlpha16 = pixels.format() == QImage::Format_RGBA64;
    for (size_t i = 0; i < n; ++i) {
        QRgb c;
        if (grayAlpha16) {
            const auto* p = reinterpret_cast<const quint16*>(row) + 4 * size_t(xs[i]);
            const int g = range.shownGray(p[0]);
            c = qRgba(g, g, g, qRound(p[3] / 257.0));
        } else {
            c = direct ? reinterpret_cast<const QRgb*>(row)[xs[i]] : pixels.pixel(xs[i], y);
        }
        // Unpremultiplied values are added so that the averages are of straight colour.
        if (premultiplied)
            c = qUnpremultiply(c);
        if (gray) {
            sums[i / perPixel] += qGray(c);
        } else {
            int* sum = &sums[(i / perPixel) * 4];
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
            sum[3] += qAlpha(c);
        }
    }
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

// A null image or an empty box gives a null result, and paintEvent then draws nothing. Example:
// 1000×500 into a 200×200 box gives scale min(1, 0.2, 0.4) = 0.2, an output of 200×100, and 4
// samples per axis.
QImage ThumbnailSlot::reduceToFit(const QImage& pixels, QSize box) {
    if (pixels.isNull() || box.isEmpty())
        return QImage();
    const double scale = std::min(
        {1.0, double(box.width()) / pixels.width(), double(box.height()) / pixels.height()});
    // The floor of 1 keeps extreme shapes alive: 5000×3 into a 100 box has scale 0.02 and
    // lround(0.06) = 0, raised to 1.
    const int width = std::max(1, int(std::lround(pixels.width() * scale)));
    const int height = std::max(1, int(std::lround(pixels.height() * scale)));
    const SampleGrid gx = gridOf(pixels.width(), width);
    const SampleGrid gy = gridOf(pixels.height(), height);
    // Formats only: isGrayscale() would look at every pixel of a 32-bit image.
    const bool gray =
        pixels.format() == QImage::Format_Grayscale8 ||
        pixels.format() == QImage::Format_Grayscale16 ||
        (pixels.colorCount() > 0 && !pixels.hasAlphaChannel() && pixels.isGrayscale());
    QImage out(width, height,
               gray ? QImage::Format_Grayscale8
                    : (pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));

    // The column positions are the same for every row, so they are worked out once here.
    std::vector<int> xs(size_t(width) * gx.count);
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < gx.count; ++k)
            xs[size_t(x) * gx.count + k] = gx.at(x, k, pixels.width());
    const DisplayRange range = display::rangeOf(pixels);
    const int channels = gray ? 1 : 4;
    const int samples = gx.count * gy.count;
    // One set of sums serves each output row and is cleared before it.
    std::vector<int> sums(size_t(width) * channels);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < gy.count; ++k)
            addRow(pixels, gy.at(y, k, pixels.height()), xs, gx.count, gray, range, sums);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int* sum = &sums[size_t(x) * channels];
            // Division rounded to nearest: a sum of 1000 over 16 samples gives (1000 + 8) / 16 =
            // 63.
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
    // The fit uses the original image's size, not the thumbnail's. Example: a 1000×500 image in a
    // 200×150 area becomes 200×100, 25 px from the top.
    const QSizeF fitted =
        QSizeF(m_image.width(), m_image.height()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - fitted.width()) / 2,
                        area.top() + (area.height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_reduced);
}

// A left press only marks the start of a click. A right press emits only when the right button is
// the only one held.
void ThumbnailSlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    else if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton)
        Q_EMIT rightPressed();
}

// clicked is emitted only for a release inside the slot that follows a left press on it. Releasing
// outside drops the click.
void ThumbnailSlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

}  // namespace quarzo
