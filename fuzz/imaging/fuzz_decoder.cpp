// libFuzzer entry for one of the engine's own decoders, or for the whole file reader (every
// format by its signature, WBMP by default; all pages, then the last page alone), chosen at
// compile time.
#include "imaging/formats/Codecs.h"
#include "imaging/formats/ImageFileReader.h"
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

// A decoded image must be whole: touch its last pixel row.
void touchLastRow(const QImage& image) {
    volatile uchar sink = image.constScanLine(image.height() - 1)[image.bytesPerLine() - 1];
    (void)sink;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
#if defined(QUARZO_FUZZ_READER)
    const QByteArray file = QByteArray::fromRawData(bytes.data(), bytes.size());
    const QString name = QStringLiteral("fuzz.wbmp");
    const auto all = quarzo::readImageData(file, name, 0);
    if (!all.ok())
        return 0;
    for (const quarzo::Image& image : all.value())
        touchLastRow(image.pixels());
    if (all.value().size() > 1) {
        const auto last = quarzo::readImageData(file, name, int(all.value().size()));
        if (last.ok())
            touchLastRow(last.value().first().pixels());
    }
    return 0;
#else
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
    if (result.ok() && !result.value().isNull())
        touchLastRow(result.value());
    return 0;
#endif
}
