// The pages of a TIFF file, read through Qt's plugin one page at a time. libtiff reaches page n
// by walking the chain of directories from the first one, so asking Qt's reader for every page
// in turn costs O(n^2). Here the chain is walked once; each page is then shown to a reader of
// its own as a file whose first directory is that page's (the header's offset is replaced).

#include "imaging/formats/FileBytesDevice.h"
#include "imaging/formats/QtPages.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"

#include <QImageReader>
#include <QList>
#include <QSet>
#include <QtEndian>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Import.FromFile");

// Where each directory of a TIFF or BigTIFF file starts, in the order of the chain.
struct DirectoryChain {
    bool bigEndian = false;
    bool bigTiff = false;
    QList<quint64> offsets;

    // Where the header keeps the first directory's offset, and its width.
    qint64 headerSlot() const { return bigTiff ? 8 : 4; }
    int offsetBytes() const { return bigTiff ? 8 : 4; }
};

class ChainReader {
  public:
    ChainReader(const QByteArray& data, bool bigEndian) : m_data(data), m_big(bigEndian) {}

    // The unsigned integer of `bytes` bytes at `at`; nullopt past the end.
    std::optional<quint64> number(quint64 at, int bytes) const {
        if (at > quint64(m_data.size()) || quint64(m_data.size()) - at < quint64(bytes))
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + at;
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= quint64(p[m_big ? bytes - 1 - i : i]) << (8 * i);
        return value;
    }

  private:
    const QByteArray& m_data;
    bool m_big;
};

// Follows the chain of directories up to `limit` of them. A chain that leaves the file or loops
// ends where it goes wrong, as libtiff ends it.
std::optional<DirectoryChain> walkChain(const QByteArray& data, int limit, ReadProgress& progress) {
    if (data.size() < 8)
        return std::nullopt;
    DirectoryChain chain;
    if (data.startsWith("MM"))
        chain.bigEndian = true;
    else if (!data.startsWith("II"))
        return std::nullopt;
    const ChainReader in(data, chain.bigEndian);
    const quint64 version = *in.number(2, 2);
    if (version == 43)
        chain.bigTiff = true;
    else if (version != 42)
        return std::nullopt;
    const int countBytes = chain.bigTiff ? 8 : 2;
    const int entryBytes = chain.bigTiff ? 20 : 12;
    std::optional<quint64> next = in.number(quint64(chain.headerSlot()), chain.offsetBytes());
    QSet<quint64> seen;
    while (next && *next != 0 && chain.offsets.size() < limit && !seen.contains(*next)) {
        const std::optional<quint64> entries = in.number(*next, countBytes);
        if (!entries || *entries > quint64(data.size()) / quint64(entryBytes))
            break;
        seen.insert(*next);
        chain.offsets.append(*next);
        const quint64 link = *next + quint64(countBytes) + *entries * quint64(entryBytes);
        next = in.number(link, chain.offsetBytes());
        if (!progress.consume(countBytes + chain.offsetBytes()))
            return std::nullopt;
    }
    return chain;
}

// One page shown as a file of its own to a reader of its own.
struct PageReader {
    FileBytesDevice device;
    QImageReader reader;

    PageReader(const QByteArray& data, const DirectoryChain& chain, int index,
               ReadProgress& progress)
        : device(data, [&progress](qint64 bytes) { return progress.consume(bytes); }),
          reader(&device, "tiff") {
        QByteArray slot(chain.offsetBytes(), '\0');
        const quint64 offset = chain.offsets[index];
        for (int i = 0; i < chain.offsetBytes(); ++i)
            slot[chain.bigEndian ? chain.offsetBytes() - 1 - i : i] = char(offset >> (8 * i));
        device.setOverlay(chain.headerSlot(), slot);
        reader.setAllocationLimit(int(kMaxImageBytes >> 20));
        reader.setAutoTransform(false);
    }
};

class TiffPages : public QtPages {
  public:
    TiffPages(const QByteArray& data, DirectoryChain chain, ReadProgress& progress)
        : m_data(data), m_chain(std::move(chain)), m_progress(progress) {}

    int count() const override { return int(m_chain.offsets.size()); }

    Result<qint64> decodedBytes(int index) override {
        PageReader page(m_data, m_chain, index, m_progress);
        return announcedBytes(page.reader);
    }

    Result<QImage> read(int index) override {
        PageReader page(m_data, m_chain, index, m_progress);
        return readImage(page.reader, m_progress);
    }

  private:
    QByteArray m_data;
    DirectoryChain m_chain;
    ReadProgress& m_progress;
};

}  // namespace

Result<std::unique_ptr<QtPages>> openTiffPages(const QByteArray& data, int pageLimit,
                                               ReadProgress& progress) {
    std::optional<DirectoryChain> chain = walkChain(data, pageLimit, progress);
    if (progress.cancelled())
        return ReadProgress::cancelledError();
    if (!chain || chain->offsets.isEmpty())
        return imagingError(imaging_errors::kInvalidFormat, QStringLiteral("Not a valid TIFF file"),
                            kSource);
    return std::unique_ptr<QtPages>(std::make_unique<TiffPages>(data, std::move(*chain), progress));
}

}  // namespace quarzo
