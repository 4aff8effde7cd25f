#include "workspace/view/DisplayCache.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <numeric>

namespace quarzo {

namespace {

bool drawsFast(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Rows [first, last) of the halved image.
void halveRows(const QImage& source, QImage& target, int first, int last) {
    const int width = target.width();
    for (int y = first; y < last; ++y) {
        const int sy = 2 * y;
        const auto* a = reinterpret_cast<const quint32*>(source.constScanLine(sy));
        const bool lastPair = sy + 1 >= source.height();
        const auto* b =
            lastPair ? a : reinterpret_cast<const quint32*>(source.constScanLine(sy + 1));
        auto* out = reinterpret_cast<quint32*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int sx = 2 * x;
            const int sx1 = sx + 1 < source.width() ? sx + 1 : sx;
            const quint32 p[4] = {a[sx], a[sx1], b[sx], b[sx1]};
            // Sum two channels at a time: 0x00ff00ff lanes never overflow with four terms.
            quint32 rb = 0, ag = 0;
            for (quint32 v : p) {
                rb += v & 0x00ff00ffu;
                ag += (v >> 8) & 0x00ff00ffu;
            }
            rb = ((rb + 0x00020002u) >> 2) & 0x00ff00ffu;
            ag = ((ag + 0x00020002u) >> 2) & 0x00ff00ffu;
            out[x] = rb | (ag << 8);
        }
    }
}

}  // namespace

void DisplayCache::setSource(const QImage& pixels) {
    m_source = pixels;
    m_levels.clear();
}

void DisplayCache::clear() {
    setSource(QImage());
}

const QImage& DisplayCache::base() {
    if (m_levels.empty()) {
        if (m_source.isNull() || drawsFast(m_source.format()))
            m_levels.push_back(m_source);
        else
            m_levels.push_back(m_source.convertToFormat(m_source.hasAlphaChannel()
                                                            ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32));
    }
    return m_levels.front();
}

int DisplayCache::levelCount() const {
    if (m_source.isNull())
        return 0;
    int n = 1;
    for (int side = qMax(m_source.width(), m_source.height()); side > 1; side = (side + 1) / 2)
        ++n;
    return n;
}

const QImage& DisplayCache::level(int n) {
    n = qBound(0, n, qMax(0, levelCount() - 1));
    base();
    while (int(m_levels.size()) <= n)
        m_levels.push_back(halve(m_levels.back()));
    return m_levels[size_t(n)];
}

QImage DisplayCache::halve(const QImage& image) {
    const int width = (image.width() + 1) / 2;
    const int height = (image.height() + 1) / 2;
    QImage target(width, height, image.format());
    if (target.isNull())
        return target;
    constexpr int kBand = 64;
    std::vector<int> bands((height + kBand - 1) / kBand);
    std::iota(bands.begin(), bands.end(), 0);
    QtConcurrent::blockingMap(bands, [&](int band) {
        halveRows(image, target, band * kBand, qMin(height, (band + 1) * kBand));
    });
    return target;
}

void DisplayCache::draw(QPainter& painter, const QRectF& imageRect, const QRect& clip,
                        bool smooth) {
    if (m_source.isNull() || imageRect.isEmpty())
        return;
    const QRectF target = imageRect.intersected(QRectF(clip));
    if (target.isEmpty())
        return;
    const double zoom = imageRect.width() / m_source.width();
    int n = 0;
    if (smooth && zoom < 0.5)
        n = int(std::floor(std::log2(1.0 / zoom)));
    const QImage& image = level(n);
    const double scale = double(image.width()) / m_source.width();
    const QRectF source((target.left() - imageRect.left()) / zoom * scale,
                        (target.top() - imageRect.top()) / zoom * scale,
                        target.width() / zoom * scale, target.height() / zoom * scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(target, image, source);
    painter.restore();
}

}  // namespace quarzo
