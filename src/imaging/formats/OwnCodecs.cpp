/*
 * Maps a FileFormat to the pair of decode and encode functions defined in this codebase. It
 * returns a pointer to a function-static constant, or null for any other format.
 */
#include "imaging/formats/Codecs.h"

namespace quarzo {

const OwnCodec* ownCodec(FileFormat format) {
    static constexpr OwnCodec kPcx{decodePcx, encodePcx};
    static constexpr OwnCodec kTga{decodeTga, encodeTga};
    static constexpr OwnCodec kPsd{decodePsd, encodePsd};
    static constexpr OwnCodec kWmf{decodeWmf, encodeWmf};
    static constexpr OwnCodec kEmf{decodeEmf, encodeEmf};
    switch (format) {
        case FileFormat::Pcx:
            return &kPcx;
        case FileFormat::Targa:
            return &kTga;
        case FileFormat::Psd:
            return &kPsd;
        case FileFormat::Wmf:
            return &kWmf;
        case FileFormat::Emf:
            return &kEmf;
        default:
            return nullptr;
    }
}

}  // namespace quarzo
