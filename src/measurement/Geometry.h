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
// the line: negative when the point lies left of the foot, positive otherwise.
struct Projection {
    float distance = 0;
    Point foot;
};

// Where two lines meet, and the angle between them there (0..180 degrees).
struct Crossing {
    Point meeting;
    double angle = 0;
};

// The run-time errors of the measuring arithmetic: a division by zero, or an overflow (which is
// also what zero divided by zero gives).
Error divisionByZero();
Error overflow();

// Euclidean distance between (x1, y1) and (x2, y2).
double DistanzaPunti(double x1, double y1, double x2, double y2);
double DistanzaPunti(Point a, Point b);

// The direction from `from` to `to` on screen, in degrees counter-clockwise from the rightward
// horizontal, 0 <= direction < 360: right 0, up 90, left 180, down 270. Two equal points give
// no direction (an overflow, as 0/0).
Result<double> direction(Point from, Point to);

// Projects `point` on the line through `first` and `second`. A line given by one point twice
// has no direction (an overflow).
Result<Projection> ProiezionePunto(Point first, Point second, Point point);

// The counter-clockwise angle on screen from side vertex->firstSide to side vertex->secondSide,
// 0 <= angle < 360 degrees. A side point on the vertex is an overflow.
Result<double> AngoloOrientato(Point vertex, Point firstSide, Point secondSide);

// Where the line through a0, a1 meets the line through b0, b1, and the angle between them: the
// counter-clockwise angle from the second line to the first, folded into 0..180 degrees. Each
// line is taken in its own direction (a0->a1, b0->b1), turned round when the meeting point lies
// at or beyond its second point, so that it points from the meeting point towards its clicked
// segment. A line given by one point twice is an overflow; two parallel lines never meet (a
// division by zero).
Result<Crossing> Intersezione(Point a0, Point a1, Point b0, Point b1);

}  // namespace quarzo::geometry
