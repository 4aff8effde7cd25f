#include "imaging/formats/FileBytesDevice.h"

#include <algorithm>
#include <cstring>

namespace quarzo {

FileBytesDevice::FileBytesDevice(const QByteArray& data, Watcher watcher, QObject* parent)
    : QIODevice(parent), m_data(data), m_watcher(std::move(watcher)) {
    // Unbuffered: libtiff seeks often, and read-ahead would only be thrown away.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void FileBytesDevice::setOverlay(qint64 offset, const QByteArray& bytes) {
    m_overlayAt = offset;
    m_overlay = bytes;
}

qint64 FileBytesDevice::readData(char* data, qint64 maxSize) {
    const qint64 at = pos();
    const qint64 count = std::clamp<qint64>(m_data.size() - at, 0, maxSize);
    if (count == 0)
        return 0;
    if (m_watcher && !m_watcher(count))
        return -1;
    std::memcpy(data, m_data.constData() + at, size_t(count));
    // The part of the overlay that falls inside [at, at + count).
    const qint64 from = std::max(at, m_overlayAt);
    const qint64 to = std::min(at + count, m_overlayAt + m_overlay.size());
    if (from < to)
        std::memcpy(data + (from - at), m_overlay.constData() + (from - m_overlayAt),
                    size_t(to - from));
    return count;
}

}  // namespace quarzo
