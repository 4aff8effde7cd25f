/*
 * Implements the pooled allocator for large pixel buffers. createImage leaves images under
 * kPooledThreshold to QImage and builds larger ones around a Block from acquire. A Block is either
 * reused from the cache or freshly mapped, aligned on 2 MiB and advised for huge pages. When the
 * last QImage sharing a Block is destroyed, QImage calls releaseCallback, which caches the Block
 * and unmaps the oldest blocks over the limit. The cache, the limit and the statistics sit in one
 * State guarded by its mutex, while mmap and munmap run outside the lock.
 */
#include "imaging/PixelMemory.h"

#include <sys/mman.h>

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quarzo {

namespace {
// This is 2 MiB: block capacities are rounded up to it and blocks are aligned on it.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Rounds up to the next multiple. For example, 3,000,000 with a multiple of 2,097,152 gives
// 4,194,304.
std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Maps `bytes` (a multiple of 2 MiB) aligned on a huge-page boundary and advises huge pages.
void* mapHugePageAligned(std::size_t bytes) {
    // One extra huge page is mapped so that a 2 MiB boundary followed by `bytes` always fits
    // inside the span. The head before that boundary and the tail after the block are unmapped
    // again. For example, a raw start 0.5 MiB past a boundary gives a 1.5 MiB head and a 0.5 MiB
    // tail.
    const std::size_t span = bytes + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    const std::size_t head = aligned - start;
    const std::size_t tail = span - head - bytes;
    if (head > 0)
        munmap(raw, head);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // madvise's result is not checked, so the block is used either way.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}
}  // namespace

// capacity is the whole mapping, a multiple of 2 MiB, and can exceed the bytes the image asked
// for.
struct PixelMemory::Block {
    void* data = nullptr;
    std::size_t capacity = 0;
};

struct PixelMemory::State {
    mutable QMutex mutex;
    std::vector<Block*> cache;
    // The default limit is 768 MiB.
    qint64 cacheLimit = qint64(768) << 20;
    Statistics stats;
};

PixelMemory& PixelMemory::instance() {
    // Never destroyed: images may outlive static destruction order.
    static PixelMemory* memory = new PixelMemory;
    return *memory;
}

PixelMemory::~PixelMemory() {
    trim();
}

PixelMemory::State& PixelMemory::state() const {
    // State is created on first use and never freed, so its mutex and cache stay valid for a
    // release, however late.
    static State* s = new State;
    return *s;
}

// Bits per row are rounded up to a multiple of 32 and then counted as bytes. For example, width 3
// at 24 bits is 72 bits, which rounds up to 96, giving 12 bytes.
qsizetype alignedBytesPerLine(int width, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    return ((qsizetype(width) * depth + 31) / 32) * 4;
}

QImage PixelMemory::createImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return {};
    const qsizetype bytesPerLine = alignedBytesPerLine(width, format);
    const qint64 bytes = qint64(bytesPerLine) * height;
    // Below 1 MiB of pixel data, QImage allocates the memory itself.
    if (bytes < kPooledThreshold)
        return QImage(width, height, format);
    Block* block = acquire(std::size_t(bytes));
    if (!block)
        return {};
    // The QImage does not own this memory. When its last copy goes, QImage passes the block to
    // releaseCallback.
    return QImage(static_cast<uchar*>(block->data), width, height, bytesPerLine, format,
                  &PixelMemory::releaseCallback, block);
}

PixelMemory::Block* PixelMemory::acquire(std::size_t bytes) {
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        // The smallest cached block that fits without wasting more than half of it.
        auto best = s.cache.end();
        for (auto it = s.cache.begin(); it != s.cache.end(); ++it) {
            // Both bounds apply. A 3 MiB request may take a 4 MiB or a 6 MiB block, but not an 8
            // MiB one, and among the blocks that fit the smallest wins.
            if ((*it)->capacity >= bytes && (*it)->capacity <= bytes * 2 &&
                (best == s.cache.end() || (*it)->capacity < (*best)->capacity))
                best = it;
        }
        if (best != s.cache.end()) {
            Block* block = *best;
            s.cache.erase(best);
            s.stats.reuses++;
            s.stats.cachedBytes -= qint64(block->capacity);
            s.stats.cachedBuffers--;
            s.stats.liveBytes += qint64(block->capacity);
            return block;
        }
    }
    // Mapping happens without the lock, so other threads can use the cache meanwhile. The lock is
    // taken again only to update the statistics.
    const std::size_t capacity = roundUp(bytes, kHugePage);
    void* data = mapHugePageAligned(capacity);
    // A failed mmap gives null, and createImage turns that into a null image.
    if (!data)
        return nullptr;
    auto* block = new Block{data, capacity};
    QMutexLocker lock(&s.mutex);
    s.stats.freshMappings++;
    s.stats.liveBytes += qint64(capacity);
    return block;
}

void PixelMemory::release(Block* block) {
    State& s = state();
    // Blocks are evicted under the lock and unmapped only after it is released.
    std::vector<Block*> evicted;
    {
        QMutexLocker lock(&s.mutex);
        s.stats.liveBytes -= qint64(block->capacity);
        // New entries are appended, so the front holds the block cached longest.
        s.cache.push_back(block);
        s.stats.cachedBytes += qint64(block->capacity);
        s.stats.cachedBuffers++;
        // Oldest buffers leave first when the cache is over its limit.
        while (s.stats.cachedBytes > s.cacheLimit && !s.cache.empty()) {
            Block* oldest = s.cache.front();
            s.cache.erase(s.cache.begin());
            s.stats.cachedBytes -= qint64(oldest->capacity);
            s.stats.cachedBuffers--;
            evicted.push_back(oldest);
        }
    }
    for (Block* b : evicted) {
        munmap(b->data, b->capacity);
        delete b;
    }
}

void PixelMemory::releaseCallback(void* info) {
    instance().release(static_cast<Block*>(info));
}

PixelMemory::Statistics PixelMemory::statistics() const {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.stats;
}

void PixelMemory::setCacheLimit(qint64 bytes) {
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        // A negative value is stored as 0. A non-positive limit empties the cache now, while a
        // smaller positive limit only evicts at the next release.
        s.cacheLimit = std::max<qint64>(0, bytes);
    }
    if (bytes <= 0)
        trim();
}

qint64 PixelMemory::cacheLimit() const {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.cacheLimit;
}

// Only cached blocks are unmapped; blocks held by live images and liveBytes stay as they are.
void PixelMemory::trim() {
    State& s = state();
    std::vector<Block*> all;
    {
        QMutexLocker lock(&s.mutex);
        all.swap(s.cache);
        s.stats.cachedBytes = 0;
        s.stats.cachedBuffers = 0;
    }
    for (Block* b : all) {
        munmap(b->data, b->capacity);
        delete b;
    }
}

}  // namespace quarzo
