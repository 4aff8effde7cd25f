#pragma once

#include "core/Error.h"
#include "measurement/PointMeasurements.h"

#include <QString>

namespace quarzo {

// The 8-point polyline: a curved structure, or the reference object whose known length sets
// the conversion coefficient.
namespace curve {

// The sum of the seven segments P0-P1 ... P6-P7, in surface millimetres.
double length(const Points& p);
// Draws the seven segments on the surface.
void draw(const Points& p, MeasuringSurface& surface);

// The measured length of a reference division as it is kept: rounded to one decimal, format R.
QString measuredText(double measured);
// The coefficient of a reference division, exactly as text: the reference length divided by the
// kept measured length (so by the rounded length). A length that rounds to zero is a division
// by zero.
Result<QString> coefficientText(const QString& measuredText, double reference);

// The curve mode at its eighth click: draws the polyline and shows its length in real
// millimetres in the first value field.
Status measure(const Points& p, MeasurementSheet& sheet);

}  // namespace curve
}  // namespace quarzo
