#pragma once

#include "imaging/formats/GdiPlayer.h"

#include <QString>

namespace quarzo::metafile {

// Largest canvas a metafile is rendered on, and the most pixels of one embedded bitmap.
constexpr int kMaxCanvasSide = 16384;
constexpr qint64 kMaxCanvasPixels = qint64(64) << 20;
constexpr qint64 kMaxBitmapPixels = qint64(64) << 20;

// Painting (fonts in particular) needs a QGuiApplication; without one metafiles are refused.
bool canRender();

// GDI pen, brush and hatch styles to Qt.
QPen penFromGdi(int style, double width, quint32 colorRef);
QBrush brushFromGdi(int style, quint32 colorRef, int hatch);

}  // namespace quarzo::metafile
