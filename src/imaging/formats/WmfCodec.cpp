// Windows metafile (WMF) reader and writer.
#include "imaging/formats/ByteReader.h"
#include "imaging/formats/Codecs.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/formats/Dib.h"
#include "imaging/formats/MetafileCommon.h"
#include "imaging/TypeConversion.h"

#include <cmath>

namespace quarzo {

namespace {

const QString kWmf = QStringLiteral("WMF");
// Matched against the first four bytes in decodeWmf and written first by encodeWmf.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;

// window is the logical rectangle that maps onto the whole canvas; pixels is the canvas size.
struct Frame {
    QRectF window;  // logical units covered by the picture
    QSize pixels;
};

// The picture's frame: the placeable header's box, or the first window extent.
Result<Frame> findFrame(QByteArrayView data, qsizetype recordsAt, bool placeable) {
    ByteReader in(data);
    if (placeable) {
        // Skips the key and a 2-byte field, then reads the box corners and units per inch.
        in.skip(6);
        const double left = in.i16le();
        const double top = in.i16le();
        const double right = in.i16le();
        const double bottom = in.i16le();
        const int unitsPerInch = in.u16le();
        if (in.failed())
            return codec::truncated(kWmf);
        const QRectF box = GdiPlayer::rectFromCorners(left, top, right, bottom);
        if (unitsPerInch <= 0 || box.isEmpty())
            return codec::invalid(kWmf, QStringLiteral("invalid picture frame"));
        // Converts to pixels at 96 per inch: a box 1440 units wide at 1440 units per inch gives 96
        // pixels.
        const double width = std::round(box.width() * 96.0 / unitsPerInch);
        const double height = std::round(box.height() * 96.0 / unitsPerInch);
        if (width < 1 || height < 1 || width > metafile::kMaxCanvasSide ||
            height > metafile::kMaxCanvasSide || width * height > metafile::kMaxCanvasPixels)
            return codec::invalid(
                kWmf, QStringLiteral("picture size %1 x %2 refused").arg(width).arg(height));
        return Frame{box, QSize(int(width), int(height))};
    }
    // Without a placeable header, records are scanned for the first window extent, keeping the
    // latest window origin seen before it.
    in.seek(recordsAt);
    double orgX = 0, orgY = 0;
    while (in.remaining() >= 6) {
        const qsizetype at = in.position();
        // Each record is a 32-bit size in 16-bit words, covering the 6-byte header, followed by
        // the function number.
        const quint32 words = in.u32le();
        const int function = in.u16le();
        // Fewer than 3 words cannot hold the header, and a size running past the data cannot be
        // skipped, so the scan stops.
        if (words < 3 || qint64(words) * 2 > in.size() - at)
            break;
        if (function == 0x020B) {
            // Parameters are stored y first, then x.
            orgY = in.i16le();
            orgX = in.i16le();
        } else if (function == 0x020C) {
            // Extent signs are dropped: a height of -200 gives 200.
            const double h = std::abs(double(in.i16le()));
            const double w = std::abs(double(in.i16le()));
            if (w < 1 || h < 1 || w > metafile::kMaxCanvasSide || h > metafile::kMaxCanvasSide ||
                w * h > metafile::kMaxCanvasPixels)
                return codec::invalid(kWmf, QStringLiteral("picture size refused"));
            return Frame{QRectF(orgX, orgY, w, h), QSize(int(w), int(h))};
        }
        // Moves by the declared size, however many parameters were read.
        in.seek(at + qsizetype(words) * 2);
    }
    // The records ended, or the scan was stopped, before any window extent appeared.
    return codec::invalid(kWmf, QStringLiteral("the metafile has no frame"));
}

// Stops as soon as the reader fails, so a large count on a short record ends early; a negative
// count reserves and reads nothing.
QPolygonF readPoints(ByteReader& in, int count) {
    QPolygonF points;
    points.reserve(std::max(0, count));
    for (int i = 0; i < count && !in.failed(); ++i) {
        const double x = in.i16le();
        const double y = in.i16le();
        points.append(QPointF(x, y));
    }
    return points;
}

// Reads the DIB that ends a bitmap record (the rest of the record).
Result<QImage> recordDib(ByteReader& in, qsizetype recordEnd) {
    const qsizetype at = in.position();
    if (recordEnd - at < 12)
        return codec::truncated(kWmf);
    // Reads from the rest of the record only to size the colour table.
    ByteReader header(in.bytes(recordEnd - at));
    const quint32 headerSize = header.u32le();
    int bitCount = 0;
    quint32 used = 0;
    // A 12-byte header keeps the bit count at offset 10; headers of 40 to 124 bytes keep it at 14,
    // the compression at 16 and the used-colour count at 32.
    if (headerSize == 12) {
        header.seek(10);
        bitCount = header.u16le();
    } else if (headerSize >= 40 && headerSize <= 124) {
        header.seek(14);
        bitCount = header.u16le();
        const quint32 compression = header.u32le();
        header.seek(32);
        used = header.u32le();
        // Compression 3 places three masks after the header, counted here as three table entries.
        if (compression == 3)
            used = std::max<quint32>(used, 3);  // bit fields
    } else {
        return codec::invalid(kWmf, QStringLiteral("unknown bitmap header"));
    }
    // At 8 bits or fewer the table holds the used count, or 2^bitCount when that is 0; above 8
    // bits it holds only the used count. An 8-bit 40-byte header with 0 used gives 40 + 256 × 4 =
    // 1064 bytes.
    const qint64 colours = bitCount <= 8 ? (used ? used : (1u << bitCount)) : used;
    const qint64 infoSize = qint64(headerSize) + colours * (headerSize == 12 ? 3 : 4);
    if (header.failed() || infoSize > recordEnd - at)
        return codec::truncated(kWmf);
    // Rewinds so the info block includes the header; the pixel bits are the rest of the record.
    in.seek(at);
    QByteArrayView info = in.bytes(infoSize);
    QByteArrayView bits = in.bytes(recordEnd - at - infoSize);
    return decodeDib(info, bits, kWmf, metafile::kMaxBitmapPixels);
}

// Plays one record; false when the record is malformed.
bool playRecord(GdiPlayer& player, int function, ByteReader& in, qsizetype recordEnd) {
    // `in` is bounded to the record's end, so a read past it fails and the final check returns
    // false.
    switch (function) {
        case 0x0103:
            player.setMapMode(in.i16le());
            break;      // SETMAPMODE
        case 0x020B: {  // SETWINDOWORG
            // y is stored before x; reading y into a variable first fixes the read order, which
            // function argument evaluation would leave unspecified.
            const double y = in.i16le();
            player.setWindowOrg(in.i16le(), y);
            break;
        }
        case 0x020C: {  // SETWINDOWEXT
            const double y = in.i16le();
            player.setWindowExt(in.i16le(), y);
            break;
        }
        case 0x020D: {  // SETVIEWPORTORG: the frame already places the picture
            break;
        }
        case 0x0102:
            player.setBackgroundMode(in.i16le());
            break;  // SETBKMODE
        case 0x0201:
            player.setBackgroundColor(GdiPlayer::colorRef(in.u32le()));
            break;
        case 0x0209:
            player.setTextColor(GdiPlayer::colorRef(in.u32le()));
            break;
        case 0x012E:
            player.setTextAlign(in.u16le());
            break;  // SETTEXTALIGN
        case 0x0106:
            player.setPolyFillMode(in.i16le());
            break;  // SETPOLYFILLMODE
        case 0x001E:
            player.save();
            break;  // SAVEDC
        case 0x0127:
            player.restore();
            break;      // RESTOREDC
        // Style, width, 2 skipped bytes, then the colour.
        case 0x02FA: {  // CREATEPENINDIRECT
            const int style = in.u16le();
            const double width = in.i16le();
            in.skip(2);
            GdiObject pen;
            pen.kind = GdiObject::Pen;
            pen.pen = metafile::penFromGdi(style, width, in.u32le());
            // New objects take the lowest free slot so later SELECTOBJECT and DELETEOBJECT indices
            // refer to them.
            player.storeObject(player.lowestFreeIndex(), pen);
            break;
        }
        case 0x02FC: {  // CREATEBRUSHINDIRECT
            const int style = in.u16le();
            const quint32 colour = in.u32le();
            const int hatch = in.u16le();
            GdiObject brush;
            brush.kind = GdiObject::Brush;
            brush.brush = metafile::brushFromGdi(style, colour, hatch);
            player.storeObject(player.lowestFreeIndex(), brush);
            break;
        }
        case 0x02FB: {  // CREATEFONTINDIRECT
            GdiObject font;
            font.kind = GdiObject::Font;
            font.fontHeight = in.i16le();
            in.skip(2);
            font.escapement = in.i16le();
            in.skip(2);
            font.weight = in.i16le();
            font.italic = in.u8();
            font.underline = in.u8();
            font.strikeOut = in.u8();
            in.skip(5);
            // The face name is at most 32 bytes and never past the record's end, cut at the first
            // zero byte.
            QByteArrayView face = in.bytes(std::min<qint64>(32, recordEnd - in.position()));
            font.face = QString::fromLatin1(face.data(), qstrnlen(face.data(), face.size()));
            player.storeObject(player.lowestFreeIndex(), font);
            break;
        }
        // Objects that are not drawn still take a slot so the indices of later objects stay
        // aligned.
        case 0x00F7:  // CREATEPALETTE and other objects: hold the slot
        case 0x0142:  // DIBCREATEPATTERNBRUSH
        case 0x06FF:  // CREATEREGION
            player.storeObject(player.lowestFreeIndex(), GdiObject{});
            break;
        case 0x012D:
            player.selectObject(in.u16le());
            break;  // SELECTOBJECT
        case 0x01F0:
            player.deleteObject(in.u16le());
            break;      // DELETEOBJECT
        case 0x0214: {  // MOVETO
            const double y = in.i16le();
            player.moveTo(QPointF(in.i16le(), y));
            break;
        }
        case 0x0213: {  // LINETO
            const double y = in.i16le();
            player.lineTo(QPointF(in.i16le(), y));
            break;
        }
        case 0x0325:    // POLYLINE
        case 0x0324: {  // POLYGON
            const int count = in.i16le();
            const QPolygonF points = readPoints(in, count);
            // Rejects records whose point count claims more than the record holds.
            if (in.failed() || in.position() > recordEnd)
                return false;
            if (function == 0x0325)
                player.polyline(points);
            else
                player.polygon(points);
            break;
        }
        case 0x0538: {  // POLYPOLYGON
            // Polygon count, then one point count per polygon, then all points in sequence.
            const int polygons = in.u16le();
            std::vector<int> counts;
            for (int i = 0; i < polygons && !in.failed(); ++i)
                counts.push_back(in.u16le());
            std::vector<QPolygonF> shapes;
            for (int n : counts)
                shapes.push_back(readPoints(in, n));
            if (in.failed() || in.position() > recordEnd)
                return false;
            player.polyPolygon(shapes);
            break;
        }
        case 0x041B:    // RECTANGLE
        case 0x0418: {  // ELLIPSE
            // Corners are stored bottom, right, top, left; declarators in one declaration are read
            // in that order.
            const double bottom = in.i16le(), right = in.i16le(), top = in.i16le(),
                         left = in.i16le();
            const QRectF rect = GdiPlayer::rectFromCorners(left, top, right, bottom);
            if (function == 0x041B)
                player.rectangle(rect);
            else
                player.ellipse(rect);
            break;
        }
        case 0x061C: {  // ROUNDRECT
            // The corner ellipse's height and width come before the corners.
            const double height = in.i16le(), width = in.i16le();
            const double bottom = in.i16le(), right = in.i16le(), top = in.i16le(),
                         left = in.i16le();
            player.roundRect(GdiPlayer::rectFromCorners(left, top, right, bottom),
                             QSizeF(width, height));
            break;
        }
        case 0x061D: {  // PATBLT
            in.skip(4);
            const double height = in.i16le(), width = in.i16le(), y = in.i16le(), x = in.i16le();
            // Normalising lets a negative size still cover its area: x 50 with width -10 becomes x
            // 40 with width 10.
            player.fillWithBrush(QRectF(x, y, width, height).normalized());
            break;
        }
        case 0x0521: {  // TEXTOUT
            const int length = in.i16le();
            QByteArrayView chars = in.bytes(std::max(0, length));
            // An odd-length string is padded to a whole word before the coordinates.
            if (length & 1)
                in.skip(1);
            const double y = in.i16le();
            const double x = in.i16le();
            if (in.failed() || in.position() > recordEnd)
                return false;
            player.text(QPointF(x, y), QString::fromLatin1(chars.data(), chars.size()));
            break;
        }
        case 0x0A32: {  // EXTTEXTOUT
            const double y = in.i16le();
            const double x = in.i16le();
            const int length = in.i16le();
            const int options = in.u16le();
            QRectF opaque;
            // A rectangle follows when option bit 0x02 or 0x04 is set; only 0x02 turns it into the
            // opaque box.
            if (options & 0x06) {
                const double l = in.i16le(), t = in.i16le(), r = in.i16le(), b = in.i16le();
                if (options & 0x02)
                    opaque = GdiPlayer::rectFromCorners(l, t, r, b);
            }
            QByteArrayView chars = in.bytes(std::max(0, length));
            if (in.failed() || in.position() > recordEnd)
                return false;
            player.text(QPointF(x, y), QString::fromLatin1(chars.data(), chars.size()), opaque);
            break;
        }
        case 0x0F43:    // STRETCHDIB
        case 0x0B41:    // DIBSTRETCHBLT
        case 0x0940:    // DIBBITBLT
        case 0x0D33: {  // SETDIBTODEV
            // The four bitmap records differ in their prefix and layout; DIBBITBLT and SETDIBTODEV
            // carry one size, used for both source and destination.
            double sw = 0, sh = 0, sx = 0, sy = 0, dw = 0, dh = 0, dx = 0, dy = 0;
            if (function == 0x0F43) {
                in.skip(6);  // raster operation, colour usage
                sh = in.i16le(), sw = in.i16le(), sy = in.i16le(), sx = in.i16le();
                dh = in.i16le(), dw = in.i16le(), dy = in.i16le(), dx = in.i16le();
            } else if (function == 0x0B41) {
                in.skip(4);
                sh = in.i16le(), sw = in.i16le(), sy = in.i16le(), sx = in.i16le();
                dh = in.i16le(), dw = in.i16le(), dy = in.i16le(), dx = in.i16le();
            } else if (function == 0x0940) {
                in.skip(4);
                sy = in.i16le(), sx = in.i16le();
                dh = sh = in.i16le(), dw = sw = in.i16le(), dy = in.i16le(), dx = in.i16le();
            } else {
                in.skip(6);  // colour usage, scan count, start scan
                sy = in.i16le(), sx = in.i16le();
                dh = sh = in.i16le(), dw = sw = in.i16le(), dy = in.i16le(), dx = in.i16le();
            }
            if (in.failed() || in.position() > recordEnd)
                return false;
            // The DIB fills the rest of the record after the parameters.
            Result<QImage> dib = recordDib(in, recordEnd);
            if (!dib)
                return false;
            // Source y counts from the bottom of the bitmap.
            const double top = dib->height() - sy - sh;
            player.bitmap(dib.value(), QRectF(dx, dy, dw, dh),
                          QRectF(sx, top, sw, sh).normalized());
            break;
        }
        default:
            break;  // records without a visible effect here
    }
    return !in.failed();
}

}  // namespace

// Validates the header, finds the frame, then plays every record onto a white canvas until the end
// record.
Result<QImage> decodeWmf(QByteArrayView data) {
    if (!metafile::canRender())
        return codec::invalid(kWmf, QStringLiteral("metafiles need a GUI application to render"));
    ByteReader in(data);
    // With the key, the standard header begins after the 22-byte placeable header.
    const bool placeable = in.u32le() == kPlaceableKey;
    const qsizetype headerAt = placeable ? 22 : 0;
    in.seek(headerAt);
    const int type = in.u16le();
    const int headerWords = in.u16le();
    in.skip(14);
    if (in.failed())
        return codec::truncated(kWmf);
    // The standard header is 9 words (18 bytes), which is also where the records start.
    if ((type != 1 && type != 2) || headerWords != 9)
        return codec::invalid(kWmf, QStringLiteral("not a Windows metafile"));
    const qsizetype recordsAt = headerAt + 18;
    Result<Frame> frame = findFrame(data, recordsAt, placeable);
    if (!frame)
        return frame.error();

    Result<QImage> allocated =
        codec::allocate(kWmf, frame->pixels.width(), frame->pixels.height(), QImage::Format_RGB32);
    if (!allocated)
        return allocated.error();
    QImage canvas = std::move(allocated).value();
    canvas.fill(qRgb(255, 255, 255));
    {
        // The window given by the frame maps onto the whole canvas until records set their own.
        GdiPlayer player(canvas, QTransform());
        // Mode 8, labelled MM_ANISOTROPIC in encodeWmf, maps the window onto the viewport.
        player.setMapMode(8);
        player.setViewportExt(canvas.width(), canvas.height());
        player.setWindowOrg(frame->window.left(), frame->window.top());
        player.setWindowExt(frame->window.width(), frame->window.height());
        in.seek(recordsAt);
        bool ended = false;
        while (in.remaining() >= 6) {
            const qsizetype at = in.position();
            const quint32 words = in.u32le();
            const int function = in.u16le();
            // Unlike the frame scan, a bad record size here fails the decode.
            if (words < 3 || qint64(words) * 2 > in.size() - at)
                return codec::truncated(kWmf);
            const qsizetype end = at + qsizetype(words) * 2;
            // Function 0 ends the metafile; running out of data without it counts as truncated.
            if (function == 0) {
                ended = true;
                break;
            }
            // Bounded to this record's end so parameter reads cannot spill into the next record.
            ByteReader record(data.first(end));
            record.seek(in.position());
            // These three records are skipped so the mapping set from the frame stays in force.
            if (function == 0x0103 || function == 0x020D || function == 0x020E)
                ;  // the frame fixes the mapping of a placeable picture
            else if (!playRecord(player, function, record, end))
                return codec::invalid(
                    kWmf,
                    QStringLiteral("malformed record %1").arg(function, 4, 16, QLatin1Char('0')));
            in.seek(end);
        }
        if (!ended)
            return codec::truncated(kWmf);
    }
    return canvas;
}

// Converts to 24-bit RGB and emits map mode, window origin 0,0, window extent and one STRETCHDIB
// covering the image, then the end record. The placeable and metafile headers are built in front
// of them.
Result<QByteArray> encodeWmf(const Image& source) {
    Result<Image> rgb = convertImageType(source, ImageType::Rgb24);
    if (!rgb)
        return rgb.error();
    const QImage& image = rgb->pixels();
    const int w = image.width();
    const int h = image.height();
    // WMF coordinates are 16-bit signed.
    if (w > 32767 || h > 32767)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("WMF: images over 32767 pixels on a side do not fit"),
                            kWmf);
    const DibParts dib = encodeDib24(image);

    QByteArray records;
    // A record's size in words is the 3 header words plus its parameters, so parameter blocks are
    // kept an even number of bytes.
    auto record = [&](int function, const QByteArray& params) {
        codec::putU32le(records, quint32(3 + params.size() / 2));
        codec::putU16le(records, quint32(function));
        records.append(params);
    };
    QByteArray p;
    codec::putU16le(p, 8);  // MM_ANISOTROPIC
    record(0x0103, p);
    p.clear();
    codec::putU16le(p, 0);
    codec::putU16le(p, 0);
    record(0x020B, p);
    p.clear();
    codec::putU16le(p, quint32(h));
    codec::putU16le(p, quint32(w));
    record(0x020C, p);
    p.clear();
    codec::putU32le(p, 0x00CC0020u);  // SRCCOPY
    codec::putU16le(p, 0);            // DIB_RGB_COLORS
    // Source then destination, each as height, width, y, x, mapping the bitmap 1:1.
    for (int v : {h, w, 0, 0, h, w, 0, 0})
        codec::putU16le(p, quint32(v));
    p.append(dib.info);
    p.append(dib.bits);
    if (p.size() & 1)
        p.append('\0');
    // The STRETCHDIB, holding the bitmap, is the largest record, and its size goes in the header.
    const qint64 largest = 3 + p.size() / 2;
    record(0x0F43, p);
    record(0x0000, {});

    QByteArray out;
    // Placeable header: the box in pixels at 96 units per inch.
    codec::putU32le(out, kPlaceableKey);
    codec::putU16le(out, 0);
    // Box 0,0 to w,h at 96 units per inch, which findFrame turns back into w × h pixels.
    for (int v : {0, 0, w, h})
        codec::putU16le(out, quint32(v));
    codec::putU16le(out, 96);
    codec::putU32le(out, 0);
    quint16 checksum = 0;
    // XOR of the first ten 16-bit words.
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint16(uchar(out[i]) | (uchar(out[i + 1]) << 8));
    codec::putU16le(out, checksum);
    // Metafile header.
    codec::putU16le(out, 1);
    codec::putU16le(out, 9);
    codec::putU16le(out, 0x0300);
    // Total size in words: the 9 header words plus the records.
    codec::putU32le(out, quint32(9 + records.size() / 2));
    codec::putU16le(out, 0);
    codec::putU32le(out, quint32(largest));
    codec::putU16le(out, 0);
    out.append(records);
    return out;
}

}  // namespace quarzo
