#pragma once

#include "core/Error.h"

namespace quarzo::geometry {

// A clicked point in millimetres of the measuring surface, held in single precision like the
// point store's text. X grows to the right, Y downwards.
struct Point {
    float x = 0;
    float y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// The foot of the perpendicular from a point to a line, and the point's signed distance from
// the line: positive when the point lies right of the foot, negative when left of it.
struct Projection {
    float distance = 0;
    Point foot;
};

// The run-time errors of the measuring arithmetic: a division by zero, or an overflow (which is
// also what zero divided by zero gives).
Error divisionByZero();
Error overflow();

// Single-precision quotient: a zero divisor or a result too large for a single is an error.
Result<float> divide(float dividend, float divisor);

// Euclidean distance between (x1, y1) and (x2, y2).
double DistanzaPunti(double x1, double y1, double x2, double y2);
double DistanzaPunti(Point a, Point b);

// arctan(u / v) in degrees; v = 0 is a division by zero (an overflow when u is 0 too).
Result<double> InclinazioneGradi(double u, double v);

// Projects `point` on the line through `first` and `second`. A vertical line (same x) or a
// horizontal one (no perpendicular slope) is a division by zero.
Result<Projection> ProiezionePunto(Point first, Point second, Point point);

// The counter-clockwise angle on screen from side vertex->firstSide to side vertex->secondSide,
// 0 <= angle < 360 degrees. A side whose point has the vertex's x is a division by zero; a side
// point on the vertex is an overflow. A side level with the vertex points at 0 degrees when its
// point lies right of the vertex and at 180 degrees when it lies left.
Result<double> AngoloOrientato(Point vertex, Point firstSide, Point secondSide);

// Where the line through a0, a1 meets the line through b0, b1. A vertical line or two parallel
// lines are a division by zero.
Result<Point> Intersezione(Point a0, Point a1, Point b0, Point b1);

}  // namespace quarzo::geometry
