#pragma once

#include <QImage>

namespace quarzo::conversion {

// Converts one row of `width` pixels from one storage format into another.
using RowKernel = void (*)(const uchar* source, uchar* target, int width);

// The direct kernel for a pair of storage formats, or nullptr when the pair has none (the
// generic path then does the work). Every kernel gives the bytes of the generic path.
RowKernel directRowKernel(QImage::Format source, QImage::Format target);

}  // namespace quarzo::conversion
