#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/ImageType.h"
#include "imaging/Metadata.h"

#include <QImage>
#include <QList>
#include <QRgba64>
#include <QString>

namespace quarzo {

// One image of the engine: pixels plus the attributes the application reads. Copies share the
// pixels (QImage implicit sharing), so a copy kept by the undo history costs no pixel copy.
class Image {
  public:
    Image() = default;

    // Takes any QImage and brings it to the storage format of the type its pixels call for:
    // mono, palette (with alpha when a palette entry is transparent), 8-bit gray, 16-bit gray
    // (kept at 16 bits, with alpha when present), RGB or RGBA. 16-bit colour images become
    // 8 bits per channel: no type holds them.
    static Image fromQImage(const QImage& pixels);

    // Wraps pixels already in a storage format of `type` (see storageFormat()).
    Image(QImage pixels, ImageType type);

    bool isNull() const { return m_pixels.isNull(); }
    int width() const { return m_pixels.width(); }
    int height() const { return m_pixels.height(); }
    ImageType type() const { return m_type; }
    int typeCode() const { return int(m_type); }
    int bitsPerPixel() const { return imageTypeBitsPerPixel(m_type); }
    // Palette size for palette images; otherwise the number of values the type can hold
    // (256 for 8-bit gray, 65536 for 16-bit gray, 16777216 for RGB and RGBA).
    qint64 colorCount() const;
    bool hasAlpha() const;

    QList<Color> palette() const;
    // Colour of pixel (x, y); 16-bit samples are scaled to 0..255. Out of range: a null colour
    // (all zero, palette index -1).
    Color pixel(int x, int y) const;
    // Full-precision value of pixel (x, y), 16 bits per channel.
    QRgba64 pixel64(int x, int y) const;

    const QImage& pixels() const { return m_pixels; }
    // Replaces the pixels; they must be in a storage format of `type`.
    void setPixels(QImage pixels, ImageType type);
    // The pixels, to be changed where they are (same size and format). Writing through them
    // copies them first unless this image is their only holder (QImage::isDetached()).
    QImage& changeablePixels() { return m_pixels; }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    int fileFormat() const { return m_fileFormat; }
    void setFileFormat(int code) { m_fileFormat = code; }
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }
    // Position in the owning image list, from 0; -1 when in no list.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Text entries of the file (PNG text chunks, JPEG comments, TIFF descriptions ...).
    MetadataList& textMetadata() { return m_text; }
    const MetadataList& textMetadata() const { return m_text; }
    // What the file said about itself: resolution, source bit depth, page, frame.
    MetadataList& fileMetadata() { return m_file; }
    const MetadataList& fileMetadata() const { return m_file; }

    // True when both images hold the very same pixel buffer (no copy was made).
    bool sharesPixelsWith(const Image& other) const;

  private:
    QImage m_pixels;
    ImageType m_type = ImageType::Rgb24;
    QString m_name;
    QString m_fileName;
    int m_fileFormat = 0;
    bool m_changed = false;
    int m_index = -1;
    MetadataList m_text;
    MetadataList m_file;
};

}  // namespace quarzo
