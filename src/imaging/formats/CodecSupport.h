/*
 * Helpers shared by the engine's codecs: error values that prefix the message with the format's
 * name, an image allocation checked against the engine's limits, and byte writers that append
 * integers in either byte order.
 */
#pragma once

#include "core/Error.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"

#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace quarzo::codec {

// The message reads "format: what", and the format is also passed on with the error.
inline Error invalid(const QString& format, const QString& what) {
    return imagingError(imaging_errors::kInvalidFormat, format + QStringLiteral(": ") + what,
                        format);
}

inline Error truncated(const QString& format) {
    return invalid(format, QStringLiteral("the file is truncated"));
}

// Allocates the decoded image after checking its size against the engine's limits.
inline Result<QImage> allocate(const QString& format, qint64 width, qint64 height,
                               QImage::Format pixelFormat) {
    // Size faults come back with the invalid-format number.
    return allocateImage(width, height, pixelFormat, imaging_errors::kInvalidFormat, format);
}

// Appends little- and big-endian integers to a byte array.
inline void putU8(QByteArray& out, int v) {
    // Only the low byte of v is kept.
    out.append(char(v & 0xFF));
}
inline void putU16le(QByteArray& out, quint32 v) {
    putU8(out, int(v));
    putU8(out, int(v >> 8));
}
// The low half goes first: 0x12345678 appends the bytes 78 56 34 12.
inline void putU32le(QByteArray& out, quint32 v) {
    putU16le(out, v);
    putU16le(out, v >> 16);
}
inline void putU16be(QByteArray& out, quint32 v) {
    putU8(out, int(v >> 8));
    putU8(out, int(v));
}
inline void putU32be(QByteArray& out, quint32 v) {
    putU16be(out, v >> 16);
    putU16be(out, v);
}

}  // namespace quarzo::codec
