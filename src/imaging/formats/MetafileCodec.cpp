// Windows metafile (WMF) and enhanced metafile (EMF) reader and writer.
#include "imaging/formats/Codecs.h"
#include "imaging/formats/CodecSupport.h"

namespace quarzo {

// Each of these four WMF and EMF entry points ignores its input and returns an invalid-format
// Result from codec::invalid, so every metafile read or write ends in an error.
Result<QImage> decodeWmf(QByteArrayView) {
    return codec::invalid(QStringLiteral("WMF"), QStringLiteral("not supported yet"));
}
Result<QImage> decodeEmf(QByteArrayView) {
    return codec::invalid(QStringLiteral("EMF"), QStringLiteral("not supported yet"));
}
Result<QByteArray> encodeWmf(const Image&) {
    return codec::invalid(QStringLiteral("WMF"), QStringLiteral("not supported yet"));
}
Result<QByteArray> encodeEmf(const Image&) {
    return codec::invalid(QStringLiteral("EMF"), QStringLiteral("not supported yet"));
}

}  // namespace quarzo
