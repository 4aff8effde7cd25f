#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>
#include <vector>

namespace quarzo::testing {

// A radiograph as dental sensors write it: 12-bit data in a 16-bit gray image, its samples
// spread evenly over `low..high` (a thousand steps), with a dead and a hot pixel at two corners.
inline QImage twelveBitRadiograph(int width, int height, quint16 low = 400, quint16 high = 3600,
                                  bool outliers = true) {
    QImage image(width, height, QImage::Format_Grayscale16);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = quint16(low + qint64(high - low) * ((7 * x + 13 * y) % 1000) / 999);
    }
    if (outliers) {
        reinterpret_cast<quint16*>(image.scanLine(0))[0] = 0;
        reinterpret_cast<quint16*>(image.scanLine(height - 1))[width - 1] = 65535;
    }
    image.setDotsPerMeterX(qRound(96 / 0.0254));
    image.setDotsPerMeterY(qRound(96 / 0.0254));
    return image;
}

// The gray below which `share` of the pixels of `area` (the whole image when empty) lie, as
// they are shown: any 8-bit format.
inline int grayPoint(const QImage& shown, double share, QRect area = QRect()) {
    if (area.isEmpty())
        area = shown.rect();
    std::vector<int> grays;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            grays.push_back(qGray(shown.pixel(x, y)));
    std::sort(grays.begin(), grays.end());
    return grays.empty() ? -1 : grays[size_t(share * double(grays.size() - 1))];
}

// The spread a user sees: the distance between the 5 % and the 95 % points of the gray.
inline int graySpread(const QImage& shown, QRect area = QRect()) {
    return grayPoint(shown, 0.95, area) - grayPoint(shown, 0.05, area);
}

}  // namespace quarzo::testing
