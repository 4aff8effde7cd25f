// The frames of a GIF file, read through Qt's plugin. Qt composes every frame on the whole
// logical screen the file declares, so a tiny file declaring a 16000 x 16000 screen costs a
// gigabyte per frame. The frames are composed here on the part of the screen they cover: the
// file is shown to Qt with the screen cut down to that part and the frames moved into it.

#include "imaging/formats/FileBytesDevice.h"
#include "imaging/formats/QtPages.h"
#include "imaging/formats/ReadBudget.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"

#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QRect>
#include <QtEndian>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Import.FromFile");

struct Frame {
    qsizetype descriptorAt = 0;  // the image descriptor's introducer (0x2C)
    QRect area;
    int minimumCodeSize = 0;
    qint64 dataBytes = 0;  // of the LZW data, without the sub-blocks' lengths
};

// The most pixels `bytes` of LZW data starting with codes of `minimumCodeSize` + 1 bits can
// give. The k-th code after a clear gives at most k pixels (each new string is one longer than
// an older one), and no string is longer than the 4096 entries of the table.
qint64 mostPixels(qint64 bytes, int minimumCodeSize) {
    const qint64 codes = bytes * 8 / std::clamp(minimumCodeSize + 1, 3, 12);
    constexpr qint64 kLongest = 4096;
    if (codes <= kLongest)
        return codes * (codes + 1) / 2;
    return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

struct GifLayout {
    QRect screen;
    QList<Frame> frames;
};

quint16 u16At(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Finds the frames of a GIF file, up to `limit` of them, from its blocks. Scanning ends at the
// trailer, at an unknown block or at the end of the data; the frames found until then count.
std::optional<GifLayout> scan(const QByteArray& data, int limit) {
    if (data.size() < 13)
        return std::nullopt;
    GifLayout layout;
    layout.screen = QRect(0, 0, u16At(data, 6), u16At(data, 8));
    const auto flags = uchar(data[10]);
    qsizetype at = 13;
    if (flags & 0x80)
        at += qsizetype(3) << ((flags & 7) + 1);
    // Skips a run of sub-blocks; returns the bytes they hold.
    auto skipSubBlocks = [&] {
        qint64 held = 0;
        while (at < data.size()) {
            const int length = uchar(data[at++]);
            if (length == 0)
                break;
            at += length;
            held += length;
        }
        return held;
    };
    while (at < data.size() && layout.frames.size() < limit) {
        const auto block = uchar(data[at]);
        if (block == 0x21) {  // extension: label, then sub-blocks
            at += 2;
            skipSubBlocks();
        } else if (block == 0x2C) {  // image descriptor
            if (data.size() - at < 11)
                break;
            Frame frame;
            frame.descriptorAt = at;
            frame.area = QRect(u16At(data, at + 1), u16At(data, at + 3), u16At(data, at + 5),
                               u16At(data, at + 7));
            const auto local = uchar(data[at + 9]);
            at += 10;
            if (local & 0x80)
                at += qsizetype(3) << ((local & 7) + 1);
            if (at < data.size())
                frame.minimumCodeSize = uchar(data[at]);
            at += 1;
            frame.dataBytes = skipSubBlocks();
            layout.frames.append(frame);
        } else {
            break;  // the trailer, or damage Qt's reader will judge
        }
    }
    return layout;
}

// Where a frame lands on a screen of `screen`: a frame reaching past the screen is moved back
// onto it as far as it fits, and cut to it where it is wider or taller than the screen.
QRect placedOnScreen(const QRect& frame, const QSize& screen) {
    if (screen.isEmpty())
        return frame;
    auto place = [](int& at, int& length, int room) {
        at = std::min(at, room - 1);
        if (at + length > room) {
            if (length <= room)
                at = room - length;
            else
                length = room - at;
        }
    };
    int x = frame.x(), y = frame.y(), width = frame.width(), height = frame.height();
    place(x, width, screen.width());
    place(y, height, screen.height());
    return QRect(x, y, width, height);
}

// The part of the logical screen the frames cover, which lies on the screen (a file without a
// screen gets the frames' own extent).
QRect coveredArea(const GifLayout& layout) {
    QRect covered;
    for (const Frame& frame : layout.frames)
        covered |= placedOnScreen(frame.area, layout.screen.size());
    return covered.isEmpty() ? layout.screen : covered;
}

// A copy of the file whose screen is `canvas`, with every frame placed on the screen and moved by
// the canvas's corner.
QByteArray cutDown(const QByteArray& data, const GifLayout& layout, const QRect& canvas) {
    QByteArray out = data;
    auto put16 = [&](qsizetype at, int value) {
        qToLittleEndian<quint16>(quint16(std::clamp(value, 0, 65535)), out.data() + at);
    };
    put16(6, canvas.width());
    put16(8, canvas.height());
    for (const Frame& frame : layout.frames) {
        const QRect placed = placedOnScreen(frame.area, layout.screen.size());
        put16(frame.descriptorAt + 1, placed.x() - canvas.x());
        put16(frame.descriptorAt + 3, placed.y() - canvas.y());
    }
    return out;
}

class GifFrames : public QtPages {
  public:
    GifFrames(const QByteArray& data, int frames, QSize canvas, ReadProgress& progress)
        : m_frames(frames),
          m_canvas(canvas),
          m_progress(progress),
          m_device(data, [&progress](qint64 bytes) { return progress.consume(bytes); }),
          m_reader(&m_device, "gif") {
        m_reader.setAllocationLimit(int(kMaxImageBytes >> 20));
        m_reader.setAutoTransform(false);
    }

    int count() const override { return m_frames; }

    Result<qint64> decodedBytes(int) override {
        if (Status s = checkImageSize(m_canvas.width(), m_canvas.height(), 32,
                                      imaging_errors::kInvalidFormat, kSource);
            !s)
            return s.error();
        return ReadBudget::bytesFor(m_canvas.width(), m_canvas.height(), 32);
    }

    // Frames build on one another, so the frames before `index` are composed too.
    Result<QImage> read(int index) override {
        for (; m_next < index; ++m_next)
            if (Result<QImage> skipped = readImage(m_reader, m_progress, false); !skipped)
                return skipped.error();
        ++m_next;
        return readImage(m_reader, m_progress, false);
    }

  private:
    int m_frames;
    QSize m_canvas;
    ReadProgress& m_progress;
    FileBytesDevice m_device;
    QImageReader m_reader;
    int m_next = 0;
};

}  // namespace

Result<std::unique_ptr<QtPages>> openGifFrames(const QByteArray& data, const QString& fileName,
                                               int pageLimit, ReadProgress& progress) {
    const std::optional<GifLayout> layout = scan(data, pageLimit);
    if (!layout || layout->frames.isEmpty())
        return imagingError(imaging_errors::kInvalidFormat, QStringLiteral("Not a valid GIF file"),
                            kSource);
    // Qt's reader spends seconds on a huge frame before it finds that its data end too soon.
    for (const Frame& frame : layout->frames)
        if (qint64(frame.area.width()) * frame.area.height() >
            mostPixels(frame.dataBytes, frame.minimumCodeSize))
            return imagingError(imaging_errors::kInvalidFormat,
                                QStringLiteral("Il file \"%1\" è danneggiato: un'immagine GIF di "
                                               "%2 x %3 punti ha dati per molti meno punti.")
                                    .arg(QFileInfo(fileName).fileName())
                                    .arg(frame.area.width())
                                    .arg(frame.area.height()),
                                kSource);
    const QRect canvas = coveredArea(*layout);
    const QByteArray shown = canvas == layout->screen ? data : cutDown(data, *layout, canvas);
    return std::unique_ptr<QtPages>(
        std::make_unique<GifFrames>(shown, int(layout->frames.size()), canvas.size(), progress));
}

}  // namespace quarzo
