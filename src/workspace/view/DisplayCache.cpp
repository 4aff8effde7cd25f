#include "workspace/view/DisplayCache.h"

#include "imaging/conversion/DisplayRange.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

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

// Halving on the calling thread only: the background job must not wait for the thread pool it
// runs on (with every pool thread in such a job, none would be left to do the work).
QImage halveOnThisThread(const QImage& image) {
    QImage target((image.width() + 1) / 2, (image.height() + 1) / 2, image.format());
    if (!target.isNull())
        halveRows(image, target, 0, target.height());
    return target;
}

// Reductions are made one job at a time on a thread of their own, so that painting (whose
// smooth scaling uses the global pool) never queues behind them.
QThreadPool& reductionPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

}  // namespace

DisplayCache::~DisplayCache() {
    // Jobs in flight post to the receiver; they end before it can go.
    for (QFuture<void>& job : m_jobs)
        job.waitForFinished();
}

void DisplayCache::setLevelsReadyHandler(QObject* receiver, std::function<void()> handler) {
    m_receiver = receiver;
    m_levelsReady = std::move(handler);
}

void DisplayCache::setSource(const QImage& pixels) {
    m_source = pixels;
    m_levels.clear();
    ++m_generation;
    m_latestGeneration->store(m_generation);
    m_requestedLevel = 0;
}

const QImage& DisplayCache::levelWithoutWaiting(int n) {
    n = qBound(0, n, qMax(0, levelCount() - 1));
    base();
    if (int(m_levels.size()) <= n) {
        if (!m_receiver)
            return level(n);
        requestLevels(n);
    }
    return m_levels[size_t(qMin(n, int(m_levels.size()) - 1))];
}

void DisplayCache::requestLevels(int n) {
    if (n <= m_requestedLevel)
        return;
    m_requestedLevel = n;
    m_jobs.removeIf([](const QFuture<void>& job) { return job.isFinished(); });
    const quint64 generation = m_generation;
    const int firstLevel = int(m_levels.size());
    const QImage from = m_levels.back();
    QObject* receiver = m_receiver.data();
    const std::shared_ptr<std::atomic<quint64>> latest = m_latestGeneration;
    m_jobs.append(QtConcurrent::run(
        &reductionPool(), [this, receiver, latest, generation, firstLevel, n, from] {
            std::vector<QImage> made;
            QImage last = from;
            // A job whose picture was replaced meanwhile stops at the next level.
            for (int level = firstLevel; level <= n && latest->load() == generation; ++level) {
                last = halveOnThisThread(last);
                made.push_back(last);
            }
            // The receiver outlives the job (see the destructor).
            QMetaObject::invokeMethod(
                receiver,
                [this, generation, firstLevel, made = std::move(made)]() mutable {
                    takeLevels(generation, firstLevel, std::move(made));
                },
                Qt::QueuedConnection);
        }));
}

void DisplayCache::takeLevels(quint64 generation, int firstLevel, std::vector<QImage> levels) {
    if (generation != m_generation)
        return;
    // Levels a waiting caller made meanwhile are the same images: only missing ones are added.
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (firstLevel + int(i) == int(m_levels.size()))
            m_levels.push_back(std::move(levels[i]));
    if (m_levelsReady)
        m_levelsReady();
}

void DisplayCache::finishPendingLevels() {
    for (QFuture<void>& job : m_jobs)
        job.waitForFinished();
    m_jobs.clear();
    if (m_receiver)
        QCoreApplication::sendPostedEvents(m_receiver, QEvent::MetaCall);
}

const QImage& DisplayCache::base() {
    if (m_levels.empty()) {
        if (m_source.isNull() || drawsFast(m_source.format()))
            m_levels.push_back(m_source);
        else
            m_levels.push_back(
                display::shown(m_source, m_fixedRange.value_or(display::rangeOf(m_source))));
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
    const QImage& image = levelWithoutWaiting(n);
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
