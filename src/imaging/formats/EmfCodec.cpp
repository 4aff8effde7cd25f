// Windows enhanced metafile (EMF) reader and writer.
#include "imaging/formats/ByteReader.h"
#include "imaging/formats/Codecs.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/formats/Dib.h"
#include "imaging/formats/MetafileCommon.h"
#include "imaging/TypeConversion.h"

#include <cmath>

namespace quarzo {

namespace {

// The name goes into every error message.
const QString kEmf = QStringLiteral("EMF");
constexpr quint32 kSignature = 0x464D4520u;  // " EMF"
// Caps the record loop at 4194304 records, so a file without an end record cannot loop forever.
constexpr quint32 kMaxRecords = 1u << 22;

// Record type numbers as EMF files store them.
enum Record : quint32 {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    Eof = 14,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetTextAlign = 22,
    SetTextColor = 24,
    SetBkColor = 25,
    MoveToEx = 27,
    SaveDc = 33,
    RestoreDc = 34,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    EllipseRecord = 42,
    RectangleRecord = 43,
    RoundRect = 44,
    LineTo = 54,
    BitBlt = 76,
    StretchBlt = 77,
    SetDiBitsToDevice = 80,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyPolygon16 = 91,
    ExtCreatePen = 95,
    PolyBezierTo = 5,
    PolylineTo = 6,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    PolyBezier16 = 85,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
};

// Reads left, top, right and bottom as signed 32-bit values.
QRectF readRectL(ByteReader& in) {
    const double l = in.i32le(), t = in.i32le(), r = in.i32le(), b = in.i32le();
    return GdiPlayer::rectFromCorners(l, t, r, b);
}

// size is the bytes per point: two 16-bit or two 32-bit coordinates. The count is checked against
// the bytes left in the record before reserve, so a huge count cannot allocate: 1000 short points
// need 4000 bytes.
QPolygonF readPoints(ByteReader& in, quint32 count, bool shortPoints, qsizetype end) {
    QPolygonF points;
    const qint64 size = shortPoints ? 4 : 8;
    if (qint64(count) * size > end - in.position()) {
        // A negative skip always fails, and it also moves the reader to its end.
        in.skip(-1);  // marks the reader failed
        return points;
    }
    points.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        const double x = shortPoints ? in.i16le() : in.i32le();
        const double y = shortPoints ? in.i16le() : in.i32le();
        points.append(QPointF(x, y));
    }
    return points;
}

// The DIB of a bitmap record, at offsets from the record's start.
Result<QImage> recordDib(QByteArrayView record, quint32 offInfo, quint32 sizeInfo, quint32 offBits,
                         quint32 sizeBits) {
    // The sums are taken in 64 bits, so offsets near 2^32 cannot wrap around past the check.
    if (qint64(offInfo) + sizeInfo > record.size() || qint64(offBits) + sizeBits > record.size())
        return codec::truncated(kEmf);
    return decodeDib(record.sliced(offInfo, sizeInfo), record.sliced(offBits, sizeBits), kEmf,
                     metafile::kMaxBitmapPixels);
}

bool playRecord(GdiPlayer& player, quint32 type, QByteArrayView record) {
    ByteReader in(record);
    // Skips the record's type and size. A read past the record's end gives 0 and fails the reader,
    // which the final return reports.
    in.seek(8);
    const qsizetype end = record.size();
    switch (type) {
        case SetMapMode:
            player.setMapMode(in.i32le());
            break;
        case SetWindowExtEx:
        case SetWindowOrgEx:
        case SetViewportExtEx:
        case SetViewportOrgEx: {
            const double x = in.i32le();
            const double y = in.i32le();
            if (type == SetWindowExtEx)
                player.setWindowExt(x, y);
            else if (type == SetWindowOrgEx)
                player.setWindowOrg(x, y);
            else if (type == SetViewportExtEx)
                player.setViewportExt(x, y);
            else
                player.setViewportOrg(x, y);
            break;
        }
        case SetBkMode:
            player.setBackgroundMode(in.i32le());
            break;
        case SetPolyFillMode:
            player.setPolyFillMode(in.i32le());
            break;
        case SetTextAlign:
            player.setTextAlign(in.i32le());
            break;
        case SetTextColor:
            player.setTextColor(GdiPlayer::colorRef(in.u32le()));
            break;
        case SetBkColor:
            player.setBackgroundColor(GdiPlayer::colorRef(in.u32le()));
            break;
        case SaveDc:
            player.save();
            break;
        case RestoreDc:
            player.restore();
            break;
        case MoveToEx: {
            const double x = in.i32le();
            player.moveTo(QPointF(x, in.i32le()));
            break;
        }
        case LineTo: {
            const double x = in.i32le();
            player.lineTo(QPointF(x, in.i32le()));
            break;
        }
        case SelectObject: {
            const quint32 index = in.u32le();
            // With the high bit set, the low 31 bits name a stock object; without it, the value is
            // a slot in the object table.
            if (index & 0x80000000u)
                player.selectStockObject(index & 0x7FFFFFFFu);
            else
                player.selectObject(index);
            break;
        }
        case DeleteObject:
            player.deleteObject(in.u32le());
            break;
        case CreatePen: {
            const quint32 index = in.u32le();
            const int style = in.i32le();
            const double width = in.i32le();
            // Fields: slot, style, width x, skipped width y, colour.
            in.skip(4);
            GdiObject pen;
            pen.kind = GdiObject::Pen;
            pen.pen = metafile::penFromGdi(style, width, in.u32le());
            player.storeObject(index, pen);
            break;
        }
        case ExtCreatePen: {
            const quint32 index = in.u32le();
            // Skips the bitmap offsets and sizes. A brush style of 1 (a null brush) makes the pen
            // draw nothing.
            in.skip(16);
            const int style = in.i32le();
            const double width = in.u32le();
            const int brushStyle = in.i32le();
            const quint32 colour = in.u32le();
            GdiObject pen;
            pen.kind = GdiObject::Pen;
            pen.pen =
                brushStyle == 1 ? QPen(Qt::NoPen) : metafile::penFromGdi(style, width, colour);
            player.storeObject(index, pen);
            break;
        }
        case CreateBrushIndirect: {
            const quint32 index = in.u32le();
            const int style = in.i32le();
            const quint32 colour = in.u32le();
            GdiObject brush;
            brush.kind = GdiObject::Brush;
            // Style, colour, then hatch.
            brush.brush = metafile::brushFromGdi(style, colour, in.i32le());
            player.storeObject(index, brush);
            break;
        }
        case ExtCreateFontIndirectW: {
            const quint32 index = in.u32le();
            GdiObject font;
            font.kind = GdiObject::Font;
            // Height, skipped width, escapement, skipped orientation, weight, then one byte each
            // for italic, underline and strikeout. The five bytes after them are skipped.
            font.fontHeight = in.i32le();
            in.skip(4);
            font.escapement = in.i32le();
            in.skip(4);
            font.weight = in.i32le();
            font.italic = in.u8();
            font.underline = in.u8();
            font.strikeOut = in.u8();
            in.skip(5);
            // The face is at most 64 bytes (32 UTF-16 units), rounded down to an even count. With
            // 63 bytes left, 62 are taken. The name is cut at its first NUL.
            QByteArrayView face = in.bytes(std::min<qsizetype>(64, end - in.position()) & ~1);
            QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(face.data()), face.size() / 2);
            font.face =
                name.left(name.indexOf(QChar(0)) < 0 ? name.size() : name.indexOf(QChar(0)));
            player.storeObject(index, font);
            break;
        }
        case RectangleRecord:
        case EllipseRecord: {
            const QRectF rect = readRectL(in);
            if (type == RectangleRecord)
                player.rectangle(rect);
            else
                player.ellipse(rect);
            break;
        }
        case RoundRect: {
            const QRectF rect = readRectL(in);
            const double w = in.i32le();
            player.roundRect(rect, QSizeF(w, in.i32le()));
            break;
        }
        case Polygon:
        case Polyline:
        case PolyBezier:
        case PolyBezierTo:
        case PolylineTo:
        case Polygon16:
        case Polyline16:
        case PolyBezier16:
        case PolyBezierTo16:
        case PolylineTo16: {
            // Skips the bounds rectangle.
            in.skip(16);
            const quint32 count = in.u32le();
            // Every 16-bit point record is numbered 85 or higher, and every 32-bit one is lower.
            const QPolygonF points = readPoints(in, count, type >= PolyBezier16, end);
            if (in.failed())
                return false;
            switch (type) {
                case Polygon:
                case Polygon16:
                    player.polygon(points);
                    break;
                case Polyline:
                case Polyline16:
                    player.polyline(points);
                    break;
                case PolyBezier:
                case PolyBezier16:
                    player.polyBezier(points);
                    break;
                case PolyBezierTo:
                case PolyBezierTo16:
                    player.polyBezierTo(points);
                    break;
                default:
                    player.polylineTo(points);
                    break;
            }
            break;
        }
        case BeginPath:
            player.beginPath();
            break;
        case EndPath:
            player.endPath();
            break;
        case CloseFigure:
            player.closeFigure();
            break;
        case FillPath:
            player.fillPath();
            break;
        case StrokePath:
            player.strokePath();
            break;
        case StrokeAndFillPath:
            player.strokeAndFillPath();
            break;
        case PolyPolygon:
        case PolyPolygon16: {
            in.skip(16);
            const quint32 polygons = in.u32le();
            // Skips the total point count. The per-polygon counts follow, and then the points.
            in.skip(4);
            // The counts are checked against the record before the vector is sized, so a huge
            // polygon count cannot allocate.
            if (qint64(polygons) * 4 > end - in.position())
                return false;
            std::vector<quint32> counts(polygons);
            for (quint32& n : counts)
                n = in.u32le();
            std::vector<QPolygonF> shapes;
            for (quint32 n : counts) {
                shapes.push_back(readPoints(in, n, type == PolyPolygon16, end));
                if (in.failed())
                    return false;
            }
            player.polyPolygon(shapes);
            break;
        }
        case ExtTextOutW: {
            // The EMRTEXT block follows: reference point, character count, string offset, options
            // and rectangle.
            in.skip(16 + 12);  // bounds, graphics mode, scales
            const double x = in.i32le();
            const double y = in.i32le();
            const quint32 chars = in.u32le();
            const quint32 offString = in.u32le();
            const quint32 options = in.u32le();
            const QRectF rect = readRectL(in);
            // The string offset counts from the record's start, with 2 bytes per character, and
            // must end within the record.
            if (in.failed() || qint64(offString) + qint64(chars) * 2 > end)
                return false;
            const QString text = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(record.data() + offString), qsizetype(chars));
            // The rectangle goes to the player only when options bit 0x02 is set; otherwise an
            // empty rectangle is passed.
            player.text(QPointF(x, y), text, options & 0x02 ? rect : QRectF());
            break;
        }
        case StretchDiBits: {
            in.skip(16);
            // Destination x and y, source x and y, then source width and height. The destination
            // size comes after the offsets.
            const double dx = in.i32le(), dy = in.i32le(), sx = in.i32le(), sy = in.i32le(),
                         sw = in.i32le(), sh = in.i32le();
            const quint32 offInfo = in.u32le(), sizeInfo = in.u32le(), offBits = in.u32le(),
                          sizeBits = in.u32le();
            in.skip(8);  // usage, raster operation
            const double dw = in.i32le(), dh = in.i32le();
            if (in.failed())
                return false;
            Result<QImage> dib = recordDib(record, offInfo, sizeInfo, offBits, sizeBits);
            if (!dib)
                return false;
            player.bitmap(dib.value(), QRectF(dx, dy, dw, dh),
                          QRectF(sx, dib->height() - sy - sh, sw, sh).normalized());
            break;
        }
        case BitBlt:
        case StretchBlt: {
            in.skip(16);
            const double dx = in.i32le(), dy = in.i32le(), dw = in.i32le(), dh = in.i32le();
            in.skip(4);  // raster operation
            const double sx = in.i32le(), sy = in.i32le();
            // The source offsets follow these skipped fields. Only StretchBlt adds a source size.
            in.skip(24 + 4 + 4);  // source transform, background colour, usage
            const quint32 offInfo = in.u32le(), sizeInfo = in.u32le(), offBits = in.u32le(),
                          sizeBits = in.u32le();
            // For BitBlt the source has the destination's size.
            double sw = dw, sh = dh;
            if (type == StretchBlt) {
                sw = in.i32le();
                sh = in.i32le();
            }
            if (in.failed())
                return false;
            // Without bitmap info the destination is filled with the current brush.
            if (sizeInfo == 0) {  // no source: a pattern fill
                player.fillWithBrush(QRectF(dx, dy, dw, dh).normalized());
                break;
            }
            Result<QImage> dib = recordDib(record, offInfo, sizeInfo, offBits, sizeBits);
            if (!dib)
                return false;
            // Here the source y is passed as read, not flipped.
            player.bitmap(dib.value(), QRectF(dx, dy, dw, dh), QRectF(sx, sy, sw, sh).normalized());
            break;
        }
        case SetDiBitsToDevice: {
            in.skip(16);
            const double dx = in.i32le(), dy = in.i32le(), sx = in.i32le(), sy = in.i32le(),
                         sw = in.i32le(), sh = in.i32le();
            const quint32 offInfo = in.u32le(), sizeInfo = in.u32le(), offBits = in.u32le(),
                          sizeBits = in.u32le();
            if (in.failed())
                return false;
            Result<QImage> dib = recordDib(record, offInfo, sizeInfo, offBits, sizeBits);
            if (!dib)
                return false;
            // This record draws at the source's size, so the destination rectangle takes sw and
            // sh, and the source y is flipped as for StretchDiBits.
            player.bitmap(dib.value(), QRectF(dx, dy, sw, sh),
                          QRectF(sx, dib->height() - sy - sh, sw, sh).normalized());
            break;
        }
        default:
            break;  // records without a visible effect here
    }
    // Any read past the record's end fails the whole record.
    return !in.failed();
}

}  // namespace

Result<QImage> decodeEmf(QByteArrayView data) {
    // Playback paints through the GUI, so without it decoding stops before any parsing.
    if (!metafile::canRender())
        return codec::invalid(kEmf, QStringLiteral("metafiles need a GUI application to render"));
    ByteReader in(data);
    const quint32 type = in.u32le();
    const quint32 headerSize = in.u32le();
    const QRectF bounds = readRectL(in);
    const QRectF frame = readRectL(in);  // 0.01 mm
    const quint32 signature = in.u32le();
    // The device size in pixels starts at offset 72, followed by its size in millimetres. Both lie
    // within the 88 bytes the header must have.
    in.seek(72);
    const double deviceX = in.i32le(), deviceY = in.i32le();
    const double millimetresX = in.i32le(), millimetresY = in.i32le();
    if (in.failed())
        return codec::truncated(kEmf);
    // Checked only after the reads, because a failed read gives zeros.
    if (type != Header || signature != kSignature || headerSize < 88 || headerSize > data.size())
        return codec::invalid(kEmf, QStringLiteral("not an enhanced metafile"));

    // Output size: the frame at 96 dpi; the frame in device units maps onto it.
    const bool haveFrame = frame.width() > 0 && frame.height() > 0;
    // The frame is in 0.01 mm, 2540 to the inch: a frame 25400 wide is 10 inches, or 960 pixels.
    // Without a frame, the inclusive bounds plus one are used.
    double width = haveFrame ? std::round(frame.width() / 2540.0 * 96.0) : bounds.width() + 1;
    double height = haveFrame ? std::round(frame.height() / 2540.0 * 96.0) : bounds.height() + 1;
    // Written as a negation, so a NaN size is refused too.
    if (!(width >= 1 && height >= 1 && width <= metafile::kMaxCanvasSide &&
          height <= metafile::kMaxCanvasSide && width * height <= metafile::kMaxCanvasPixels))
        return codec::invalid(
            kEmf, QStringLiteral("picture size %1 x %2 refused").arg(width).arg(height));
    // By default the inclusive bounds are the frame in device units.
    QRectF frameDevice = bounds.adjusted(0, 0, 1, 1);
    if (haveFrame && deviceX > 0 && deviceY > 0 && millimetresX > 0 && millimetresY > 0) {
        // Device pixels per millimetre. The frame in 0.01 mm is divided by 100 and scaled by this:
        // 1920 pixels over 508 mm give about 3.78.
        const double perMmX = deviceX / millimetresX;
        const double perMmY = deviceY / millimetresY;
        frameDevice = QRectF(frame.left() / 100.0 * perMmX, frame.top() / 100.0 * perMmY,
                             frame.width() / 100.0 * perMmX, frame.height() / 100.0 * perMmY);
    }
    if (frameDevice.width() <= 0 || frameDevice.height() <= 0)
        return codec::invalid(kEmf, QStringLiteral("invalid picture frame"));

    Result<QImage> allocated =
        codec::allocate(kEmf, qint64(width), qint64(height), QImage::Format_RGB32);
    if (!allocated)
        return allocated.error();
    QImage canvas = std::move(allocated).value();
    canvas.fill(qRgb(255, 255, 255));
    {
        // QTransform products apply the left factor first, so frameDevice's top-left lands at the
        // canvas origin and its size spans the whole canvas.
        const QTransform deviceToCanvas =
            QTransform::fromTranslate(-frameDevice.left(), -frameDevice.top()) *
            QTransform::fromScale(width / frameDevice.width(), height / frameDevice.height());
        // The player lives only inside this block and is destroyed before the canvas is returned.
        GdiPlayer player(canvas, deviceToCanvas);
        // Records start right after the header, at headerSize bytes.
        qsizetype at = headerSize;
        bool ended = false;
        // The condition at + 8 <= size guarantees that each record's type and size can be read.
        for (quint32 n = 0; n < kMaxRecords && at + 8 <= data.size(); ++n) {
            ByteReader head(data);
            head.seek(at);
            const quint32 recordType = head.u32le();
            const quint32 size = head.u32le();
            // A size below 8, not a multiple of 4, or past the data ends decoding, so at always
            // advances and stays inside the data.
            if (size < 8 || (size & 3) || size > data.size() - at)
                return codec::truncated(kEmf);
            // The end record stops playback without being read.
            if (recordType == Eof) {
                ended = true;
                break;
            }
            // A single malformed record fails the whole decode.
            if (!playRecord(player, recordType, data.sliced(at, size)))
                return codec::invalid(kEmf, QStringLiteral("malformed record %1").arg(recordType));
            at += size;
        }
        // Running out of data, or reaching kMaxRecords, without an end record counts as
        // truncation.
        if (!ended)
            return codec::truncated(kEmf);
    }
    return canvas;
}

Result<QByteArray> encodeEmf(const Image& source) {
    // encodeDib24 reads each pixel of the converted image as a QRgb.
    Result<Image> rgb = convertImageType(source, ImageType::Rgb24);
    if (!rgb)
        return rgb.error();
    const QImage& image = rgb->pixels();
    const int w = image.width();
    const int h = image.height();
    const DibParts dib = encodeDib24(image);

    // EMR_STRETCHDIBITS with the bitmap after its fixed part.
    QByteArray stretch;
    // The fixed part is 80 bytes: type and size, bounds, six coordinates, four offset and size
    // fields, usage and raster operation, and the destination size.
    const quint32 fixed = 80;
    codec::putU32le(stretch, StretchDiBits);
    codec::putU32le(stretch, quint32(fixed + dib.info.size() + dib.bits.size()));
    // Inclusive bounds, from 0,0 to w-1,h-1.
    for (int v : {0, 0, w - 1, h - 1})
        codec::putU32le(stretch, quint32(v));
    // Destination x and y, source x and y, then source width and height.
    for (int v : {0, 0, 0, 0, w, h})
        codec::putU32le(stretch, quint32(v));
    // The info block starts right after the fixed part, and the bits right after the info.
    codec::putU32le(stretch, fixed);
    codec::putU32le(stretch, quint32(dib.info.size()));
    codec::putU32le(stretch, quint32(fixed + dib.info.size()));
    codec::putU32le(stretch, quint32(dib.bits.size()));
    codec::putU32le(stretch, 0);            // DIB_RGB_COLORS
    codec::putU32le(stretch, 0x00CC0020u);  // SRCCOPY
    codec::putU32le(stretch, quint32(w));
    codec::putU32le(stretch, quint32(h));
    stretch.append(dib.info);
    stretch.append(dib.bits);

    QByteArray eof;
    // The 20-byte end record: no palette entries, a palette offset of 16, and a closing field that
    // repeats the size, 20.
    codec::putU32le(eof, Eof);
    codec::putU32le(eof, 20);
    codec::putU32le(eof, 0);
    codec::putU32le(eof, 16);
    codec::putU32le(eof, 20);

    // Header: 96 dpi reference device, so the frame in 0.01 mm is the size in pixels.
    const quint32 headerSize = 108;
    QByteArray out;
    codec::putU32le(out, Header);
    codec::putU32le(out, headerSize);
    for (int v : {0, 0, w - 1, h - 1})
        codec::putU32le(out, quint32(v));
    // The frame covers the inclusive bounds in 0.01 mm: w = 97 gives 96 * 2540 / 96 = 2540.
    for (long v : {0L, 0L, std::lround((w - 1) * 2540.0 / 96), std::lround((h - 1) * 2540.0 / 96)})
        codec::putU32le(out, quint32(v));
    codec::putU32le(out, kSignature);
    codec::putU32le(out, 0x10000);
    // The total file size: the header plus both records.
    codec::putU32le(out, quint32(headerSize + stretch.size() + eof.size()));
    // The three records are the header, the stretch record and the end record.
    codec::putU32le(out, 3);  // records
    codec::putU16le(out, 1);  // handles
    codec::putU16le(out, 0);
    codec::putU32le(out, 0);  // description
    codec::putU32le(out, 0);
    codec::putU32le(out, 0);  // palette entries
    codec::putU32le(out, 960);
    codec::putU32le(out, 960);
    codec::putU32le(out, 254);
    codec::putU32le(out, 254);
    codec::putU32le(out, 0);  // pixel format
    codec::putU32le(out, 0);
    codec::putU32le(out, 0);       // OpenGL
    codec::putU32le(out, 254000);  // micrometres
    codec::putU32le(out, 254000);
    out.append(stretch);
    out.append(eof);
    return out;
}

}  // namespace quarzo
