#pragma once

#include <QByteArrayView>
#include <QString>

namespace quarzo {

// File-format codes. 1 to 10 can be written; GIF and icons are read only.
enum class FileFormat {
    Unknown = 0,
    Jpeg = 1,
    Png = 2,
    Tiff = 3,
    Pcx = 4,
    Targa = 5,
    Bmp = 6,
    Wmf = 7,
    Emf = 8,
    Psd = 9,
    Wbmp = 10,
    Gif = 11,
    Icon = 12,
};

inline int fileFormatCode(FileFormat f) {
    return int(f);
}
// The format of a code; Unknown for codes outside 1..12.
FileFormat fileFormatFromCode(int code);
bool isWritable(FileFormat format);

// Default extension ("jpg", "png", "tif" ...), empty for Unknown.
// The name of Qt's image plugin for a format; null for the formats Qt does not handle.
const char* qtFormatName(FileFormat format);
QString defaultExtension(FileFormat format);
// The format of a file name's extension (case-insensitive; "jpeg", "tiff" accepted).
FileFormat formatFromExtension(const QString& fileName);
// The format the first bytes of a file announce; Unknown for formats without a signature
// (Targa, WBMP) or unknown content.
FileFormat formatFromSignature(QByteArrayView header);

}  // namespace quarzo
