/*
 * Builds a reproducible RGB32 test picture whose red rises left to right, green top to bottom and
 * blue along the diagonal, with small noise in each pixel.
 */
#pragma once

#include <QImage>

#include <algorithm>

namespace quarzo::bench {

// A photograph-like RGB32 picture: smooth gradients with fine deterministic noise.
inline QImage photoLikePicture(int width, int height) {
    QImage pixels(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits of the state, 0–15, less 8: noise from −8 to 7, clamped to 0–255
            // per channel.
            const int noise = int(seed >> 28) - 8;
            row[x] = qRgb(std::clamp(x * 255 / width + noise, 0, 255),
                          std::clamp(y * 255 / height + noise, 0, 255),
                          std::clamp((x + y) * 255 / (width + height) - noise, 0, 255));
        }
    }
    return pixels;
}

}  // namespace quarzo::bench
