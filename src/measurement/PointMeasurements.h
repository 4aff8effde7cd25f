#pragma once

#include "core/Error.h"
#include "measurement/Geometry.h"

#include <vector>

namespace quarzo {

class MeasuringSurface;
class ResultBoard;

// Where a measurement draws its construction lines and writes its results, and the coefficient
// that turns surface millimetres into real millimetres.
struct MeasurementSheet {
    MeasuringSurface& surface;
    ResultBoard& board;
    double coefficient = 0;
};

using Points = std::vector<geometry::Point>;

// The point measurements. Each takes exactly its mode's number of points, draws its lines and
// fills its value fields; a failing step returns its error, leaving what was drawn before it.
namespace measurements {

// P0-P1: first length, format F.
Status distance(const Points& p, MeasurementSheet& sheet);
// P0 P1 P2 P3 along the outline: the four sides.
Status quadrilateral(const Points& p, MeasurementSheet& sheet);
// P0, P1 the line, P2 the point: its distance from the line and the length P0-P1.
Status projection(const Points& p, MeasurementSheet& sheet);
// Vertex P0, sides through P1 and P2: the counter-clockwise angle and both side lengths.
Status angle(const Points& p, MeasurementSheet& sheet);
// Lines P0-P1 and P2-P3: the angle at their meeting point, folded into 0..180 degrees.
Status intersection(const Points& p, MeasurementSheet& sheet);

}  // namespace measurements
}  // namespace quarzo
