/*
 * Translates between the numeric FileFormat codes and the other ways a format is named: Qt image
 * plugin names, file extensions and the leading bytes of file content. Wherever an int becomes a
 * FileFormat, it is first checked against the range 1 to 12, so an out-of-range value becomes
 * Unknown rather than an unnamed enumerator.
 */
#include "imaging/formats/FileFormat.h"

#include <QFileInfo>
#include <QtEndian>

namespace quarzo {

// For example, 0 and 13 both give Unknown, and 12 gives Icon.
FileFormat fileFormatFromCode(int code) {
    return code >= 1 && code <= 12 ? FileFormat(code) : FileFormat::Unknown;
}

// Relies on the enumerators' order: codes 1 to 10 pass, so Gif (11), Icon (12) and Unknown (0) are
// all false.
bool isWritable(FileFormat format) {
    return int(format) >= 1 && int(format) <= 10;
}

// Only seven formats have a plugin name; Pcx, Targa, Wmf, Emf, Psd and Unknown fall through to the
// null default.
const char* qtFormatName(FileFormat format) {
    switch (format) {
        case FileFormat::Jpeg:
            return "jpeg";
        case FileFormat::Png:
            return "png";
        case FileFormat::Tiff:
            return "tiff";
        case FileFormat::Bmp:
            return "bmp";
        case FileFormat::Gif:
            return "gif";
        case FileFormat::Icon:
            return "ico";
        case FileFormat::Wbmp:
            return "wbmp";
        default:
            return nullptr;
    }
}

QString defaultExtension(FileFormat format) {
    switch (format) {
        case FileFormat::Jpeg:
            return QStringLiteral("jpg");
        case FileFormat::Png:
            return QStringLiteral("png");
        case FileFormat::Tiff:
            return QStringLiteral("tif");
        case FileFormat::Pcx:
            return QStringLiteral("pcx");
        case FileFormat::Targa:
            return QStringLiteral("tga");
        case FileFormat::Bmp:
            return QStringLiteral("bmp");
        case FileFormat::Wmf:
            return QStringLiteral("wmf");
        case FileFormat::Emf:
            return QStringLiteral("emf");
        case FileFormat::Psd:
            return QStringLiteral("psd");
        case FileFormat::Wbmp:
            return QStringLiteral("wbmp");
        case FileFormat::Gif:
            return QStringLiteral("gif");
        case FileFormat::Icon:
            return QStringLiteral("ico");
        case FileFormat::Unknown:
            break;
    }
    return {};
}

// QFileInfo takes the text after the last dot, so "scan.tar.TIFF" gives "tiff" once lowered.
FileFormat formatFromExtension(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The aliases are tested first because the loop below knows only each format's single default
    // extension.
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe"))
        return FileFormat::Jpeg;
    if (suffix == QLatin1String("tiff"))
        return FileFormat::Tiff;
    // Compares the suffix with the default extension of every code in turn; for example, "jpg"
    // matches at code 1 and "wbmp" at code 10.
    for (int code = 1; code <= 12; ++code)
        if (suffix == defaultExtension(FileFormat(code)))
            return FileFormat(code);
    return FileFormat::Unknown;
}

FileFormat formatFromSignature(QByteArrayView h) {
    // Explicit lengths are needed because several signatures contain NUL bytes, which would end a
    // C string early; the size check also rejects headers shorter than the signature.
    auto startsWith = [&](const char* magic, qsizetype n) {
        return h.size() >= n && std::equal(magic, magic + n, h.data());
    };
    // An unsigned view of the same bytes, used for the single-byte tests and little-endian reads
    // below.
    const auto* u = reinterpret_cast<const uchar*>(h.data());
    if (startsWith("\xFF\xD8\xFF", 3))
        return FileFormat::Jpeg;
    if (startsWith("\x89PNG\r\n\x1A\n", 8))
        return FileFormat::Png;
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4))
        return FileFormat::Tiff;
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6))
        return FileFormat::Gif;
    if (startsWith("8BPS", 4))
        return FileFormat::Psd;
    // Besides the marker bytes, the BMP and icon matches need a header long enough (14 and 6
    // bytes) to hold their fixed fields.
    if (startsWith("BM", 2) && h.size() >= 14)
        return FileFormat::Bmp;
    if (startsWith("\0\0\1\0", 4) && h.size() >= 6)
        return FileFormat::Icon;
    // EMF needs 44 bytes and compares one 32-bit little-endian field at the start and another at
    // byte 40.
    if (h.size() >= 44 && qFromLittleEndian<quint32>(u) == 1 &&
        qFromLittleEndian<quint32>(u + 40) == 0x464D4520u)  // " EMF"
        return FileFormat::Emf;
    if (h.size() >= 4 && qFromLittleEndian<quint32>(u) == 0x9AC6CDD7u)  // placeable metafile
        return FileFormat::Wmf;
    // A WMF without the placeable prefix is recognised by three 16-bit little-endian fields at
    // offsets 0, 2 and 4, each limited to the listed values.
    if (h.size() >= 6 &&
        (qFromLittleEndian<quint16>(u) == 1 || qFromLittleEndian<quint16>(u) == 2) &&
        qFromLittleEndian<quint16>(u + 2) == 9 &&
        (qFromLittleEndian<quint16>(u + 4) == 0x300 || qFromLittleEndian<quint16>(u + 4) == 0x100))
        return FileFormat::Wmf;
    // This loose four-byte test comes last, so the stricter signatures above win on any header
    // that would also pass it.
    if (h.size() >= 4 && u[0] == 0x0A && u[1] <= 5 && u[2] <= 1 &&
        (u[3] == 1 || u[3] == 2 || u[3] == 4 || u[3] == 8))
        return FileFormat::Pcx;
    return FileFormat::Unknown;
}

}  // namespace quarzo
