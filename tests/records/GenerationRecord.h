#pragma once

#include <QImage>
#include <QRandomGenerator>
#include <QString>

// The contents of the record that the reliability check writes, one set per generation, so
// that a record read back tells which generation each of its fields belongs to.
namespace generationrecord {

struct Texts {
    QString surname, name, address, notes;
};

inline Texts texts(int generation) {
    const QString g = QString::number(generation);
    return {QStringLiteral("Gen%1 D'Amico").arg(g), QStringLiteral("Nicolò %1").arg(g),
            QStringLiteral("Via \"%1\" 😀").arg(g),
            QStringLiteral("note della generazione %1\n").arg(g).repeated(200)};
}

// Noise that compresses badly (some megabytes of PNG), the generation in the first pixel.
inline QImage picture(int generation, int width = 1600, int height = 1200) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random{quint32(generation)};
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    image.setPixel(0, 0, qRgb(generation & 0xff, (generation >> 8) & 0xff, 0));
    return image;
}

inline int generationOfPicture(const QImage& image) {
    const QRgb p = image.pixel(0, 0);
    return qRed(p) | (qGreen(p) << 8);
}

}  // namespace generationrecord
