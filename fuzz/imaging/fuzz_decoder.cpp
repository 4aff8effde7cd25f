// libFuzzer entry for one of the engine's own decoders, chosen at compile time.
#include "imaging/formats/Codecs.h"
#include "imaging/formats/JpegDecoder.h"
#include "imaging/formats/PngDecoder.h"
#include "imaging/formats/TiffDecoder.h"
#include "imaging/PixelMemory.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Metafiles paint text, which needs a GUI application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    // Keep no buffers between inputs, so that every allocation is checked afresh.
    quarzo::PixelMemory::instance().setCacheLimit(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#if defined(QUARZO_FUZZ_PCX)
    auto result = quarzo::decodePcx(bytes);
#elif defined(QUARZO_FUZZ_TGA)
    auto result = quarzo::decodeTga(bytes);
#elif defined(QUARZO_FUZZ_PSD)
    auto result = quarzo::decodePsd(bytes);
#elif defined(QUARZO_FUZZ_WMF)
    auto result = quarzo::decodeWmf(bytes);
#elif defined(QUARZO_FUZZ_EMF)
    auto result = quarzo::decodeEmf(bytes);
#elif defined(QUARZO_FUZZ_TIFF)
    auto result = quarzo::decodeTiffDirect(bytes).value_or(quarzo::Result<QImage>(QImage()));
#elif defined(QUARZO_FUZZ_JPEG)
    auto result = quarzo::decodeJpegDirect(bytes).value_or(quarzo::Result<QImage>(QImage()));
#elif defined(QUARZO_FUZZ_PNG)
    auto result = quarzo::decodePngDirect(bytes).value_or(quarzo::Result<QImage>(QImage()));
#endif
    // A decoded image must be whole: touch its last pixel row.
    if (result.ok() && !result.value().isNull()) {
        const QImage& image = result.value();
        volatile uchar sink = image.constScanLine(image.height() - 1)[image.bytesPerLine() - 1];
        (void)sink;
    }
    return 0;
}
