#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace quarzo {

// A read-only, random-access device over the bytes of a file, for Qt's image readers. It may
// show a few bytes replaced (`setOverlay`), so that a reader sees a file that starts elsewhere
// without copying it, and it hands every read to a watcher, which may stop the reading.
class FileBytesDevice : public QIODevice {
    Q_OBJECT
  public:
    // Gets the number of bytes just read; returns false to make the read fail.
    using Watcher = std::function<bool(qint64 bytes)>;

    FileBytesDevice(const QByteArray& data, Watcher watcher, QObject* parent = nullptr);

    // Shows `bytes` in place of the file's bytes from `offset` on.
    void setOverlay(qint64 offset, const QByteArray& bytes);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray m_data;
    Watcher m_watcher;
    qint64 m_overlayAt = 0;
    QByteArray m_overlay;
};

}  // namespace quarzo
