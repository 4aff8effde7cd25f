#pragma once

#include "core/Error.h"
#include "imaging/formats/FileFormat.h"
#include "imaging/formats/ReadProgress.h"

#include <QByteArray>
#include <QImage>

#include <memory>

class QImageReader;

namespace quarzo {

// The pages (TIFF pages, GIF frames, icon entries, or the one image) of a file that one of
// Qt's image plugins decodes. Each page tells its size from its header before it is decoded,
// and pages are read in increasing order, each once: reading n pages costs O(n).
class QtPages {
  public:
    virtual ~QtPages() = default;

    // Pages found; the search stops at the limit given when the file was opened.
    virtual int count() const = 0;
    // The bytes page `index` will take once decoded, read from its header.
    virtual Result<qint64> decodedBytes(int index) = 0;
    // Decodes page `index`; indexes must grow from call to call.
    virtual Result<QImage> read(int index) = 0;
};

// Opens the pages of a file in `format` (one that Qt reads), looking for at most `pageLimit`
// pages. Bytes taken from the file are counted in `progress`, which may stop the reading.
// `fileName` names the file in errors.
Result<std::unique_ptr<QtPages>> openQtPages(const QByteArray& data, const QString& fileName,
                                             FileFormat format, int pageLimit,
                                             ReadProgress& progress);

// The same for each kind of file with pages of its own.
Result<std::unique_ptr<QtPages>> openTiffPages(const QByteArray& data, int pageLimit,
                                               ReadProgress& progress);
Result<std::unique_ptr<QtPages>> openGifFrames(const QByteArray& data, const QString& fileName,
                                               int pageLimit, ReadProgress& progress);

// Shared by the kinds of pages: the decoded size of an image as `reader` announces it, and the
// decoding of its next image, into pooled memory when `pooled` (readers that compose frames
// in an image of their own would only throw that memory away).
Result<qint64> announcedBytes(QImageReader& reader);
Result<QImage> readImage(QImageReader& reader, const ReadProgress& progress, bool pooled = true);

}  // namespace quarzo
