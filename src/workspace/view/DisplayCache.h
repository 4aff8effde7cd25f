#pragma once

#include "imaging/conversion/DisplayRange.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QObject;

namespace quarzo {

// What the screen shows of an image: a copy in a format the painter draws fast (opaque or
// premultiplied 8-bit RGB; shared, not copied, when the image is already in one) and, for small
// zooms, reductions to a half, a quarter ... made once per image. No copy is ever made for a
// zoom level: scaling happens while painting, on the visible part only.
//
// With a receiver set (setLevelsReadyHandler), drawing never waits for a reduction: it uses the
// nearest level already made, the missing ones are made on the thread pool, and the handler runs
// (on the receiver's thread) when they are in, so that the view paints again.
class DisplayCache {
  public:
    DisplayCache() = default;
    DisplayCache(const DisplayCache&) = delete;
    DisplayCache& operator=(const DisplayCache&) = delete;
    ~DisplayCache();

    void setLevelsReadyHandler(QObject* receiver, std::function<void()> handler);

    void setSource(const QImage& pixels);
    // 16-bit gray is shown through its own display range, worked out once per source; with a
    // range set here, through that one instead (a preview shows a result with the range of the
    // image it was made from). Takes effect at the next source.
    void setFixedRange(std::optional<DisplayRange> range) { m_fixedRange = range; }
    void clear();
    bool isEmpty() const { return m_source.isNull(); }
    QSize size() const { return m_source.size(); }

    // The full-size display copy.
    const QImage& base();
    // The image halved `n` times (0 is the base); built on first use.
    const QImage& level(int n);
    int levelCount() const;

    // Draws the part of the image that falls into `clip`, with the whole image placed at
    // `imageRect` (view pixels). Smooth drawing filters (and uses a reduction below 50 %);
    // otherwise pixels are repeated or skipped, which keeps single pixels sharp.
    void draw(QPainter& painter, const QRectF& imageRect, const QRect& clip, bool smooth);

    // Halves an opaque or premultiplied 32-bit image, averaging each 2 x 2 block.
    static QImage halve(const QImage& image);

    // Waits for reductions being made in the background and takes them in.
    void finishPendingLevels();

  private:
    // Level n when made; otherwise the nearest finer level, with the missing ones requested.
    const QImage& levelWithoutWaiting(int n);
    void requestLevels(int n);
    void takeLevels(quint64 generation, int firstLevel, std::vector<QImage> levels);

    QImage m_source;
    std::optional<DisplayRange> m_fixedRange;
    std::vector<QImage> m_levels;  // [0] is the base
    QPointer<QObject> m_receiver;
    std::function<void()> m_levelsReady;
    quint64 m_generation = 0;  // counts sources, so that late reductions of an old one are dropped
    std::shared_ptr<std::atomic<quint64>> m_latestGeneration =
        std::make_shared<std::atomic<quint64>>(0);  // the same, for the jobs
    int m_requestedLevel = 0;
    QList<QFuture<void>> m_jobs;
};

}  // namespace quarzo
