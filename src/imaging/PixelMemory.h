#pragma once

#include <QImage>
#include <QtGlobal>

#include <cstddef>

namespace quarzo {

// Allocator for large pixel buffers.
//
// Touching freshly mapped memory is expensive on the target machines (a page fault per 4 KiB),
// so large buffers are mapped with transparent huge pages advised and, once the last QImage
// using them is gone, kept in a small cache and handed out again to the next image of a
// similar size. Small images use QImage's own allocation.
class PixelMemory {
  public:
    struct Statistics {
        qint64 freshMappings = 0;  // buffers mapped from the system
        qint64 reuses = 0;         // buffers taken from the cache
        qint64 liveBytes = 0;      // bytes held by living images
        qint64 cachedBytes = 0;    // bytes kept for reuse
        qint64 cachedBuffers = 0;
    };

    static PixelMemory& instance();

    // An image whose pixels are uninitialised (reused buffers keep old content). Returns a null
    // image when the memory cannot be had.
    QImage createImage(int width, int height, QImage::Format format);

    Statistics statistics() const;

    // Bytes the cache may keep; buffers released beyond it go back to the system.
    void setCacheLimit(qint64 bytes);
    qint64 cacheLimit() const;

    // Returns every cached buffer to the system.
    void trim();

    // Buffers smaller than this come from QImage's allocation.
    static constexpr qint64 kPooledThreshold = 1 << 20;

  private:
    PixelMemory() = default;
    ~PixelMemory();
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;

    struct Block;
    Block* acquire(std::size_t bytes);
    void release(Block* block);
    static void releaseCallback(void* info);

    struct State;
    State& state() const;
};

// Bytes per row that QImage expects for an image of this width and format (32-bit aligned).
qsizetype alignedBytesPerLine(int width, QImage::Format format);

}  // namespace quarzo
