#include "measurement/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace quarzo::geometry {

namespace {

constexpr auto kSource = "Goniometro";

struct Vector {
    double x = 0;
    double y = 0;

    Vector operator-() const { return {-x, -y}; }
    bool isZero() const { return x == 0 && y == 0; }
};

Vector between(Point from, Point to) {
    return {double(to.x) - double(from.x), double(to.y) - double(from.y)};
}

double cross(Vector a, Vector b) {
    return a.x * b.y - a.y * b.x;
}

double length(Vector v) {
    return std::hypot(v.x, v.y);
}

// An angle brought into 0 <= angle < 360 degrees.
double normalised(double degrees) {
    if (degrees < 0)
        degrees += 360.0;
    if (degrees >= 360.0)
        degrees -= 360.0;
    return degrees + 0.0;  // no negative zero
}

// The direction of a vector on screen (y downwards), counter-clockwise from the rightward
// horizontal.
double screenDirection(Vector v) {
    return normalised(std::atan2(-v.y, v.x) * 180.0 / std::numbers::pi);
}

double largestCoordinate(std::initializer_list<Point> points) {
    double largest = 0;
    for (Point p : points)
        largest = std::max({largest, double(std::fabs(p.x)), double(std::fabs(p.y))});
    return largest;
}

// Whether the cross product of two vectors between single-precision points, none of whose
// coordinates exceeds `largest`, is zero but for the rounding of those points.
bool crossIsZero(Vector a, Vector b, double largest) {
    return std::fabs(cross(a, b)) <= 4.0 * FLT_EPSILON * largest * (length(a) + length(b));
}

}  // namespace

Error divisionByZero() {
    return Error{errors::kDivisionByZero, QStringLiteral("Division by zero"),
                 QString::fromLatin1(kSource)};
}

Error overflow() {
    return Error{errors::kOverflow, QStringLiteral("Overflow"), QString::fromLatin1(kSource)};
}

double DistanzaPunti(double x1, double y1, double x2, double y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double DistanzaPunti(Point a, Point b) {
    return DistanzaPunti(a.x, a.y, b.x, b.y);
}

Result<double> direction(Point from, Point to) {
    const Vector v = between(from, to);
    if (v.isZero())
        return overflow();
    return screenDirection(v);
}

Result<Projection> ProiezionePunto(Point first, Point second, Point point) {
    const Vector d = between(first, second);
    if (d.isZero())
        return overflow();
    // The point lies k times the normal (-dy, dx) away from its foot.
    const double k = cross(d, between(first, point)) / (d.x * d.x + d.y * d.y);
    const Vector offset{-k * -d.y, -k * d.x};
    const Point foot{float(point.x + offset.x), float(point.y + offset.y)};
    const auto distance = float(std::fabs(k) * length(d));
    // The foot lies right of the point exactly when the offset from the point to it points
    // right.
    return Projection{offset.x > 0 ? -distance : distance, foot};
}

Result<double> AngoloOrientato(Point vertex, Point firstSide, Point secondSide) {
    const Result<double> first = direction(vertex, firstSide);
    if (!first)
        return first.error();
    const Result<double> second = direction(vertex, secondSide);
    if (!second)
        return second.error();
    return normalised(*second - *first);
}

Result<Crossing> Intersezione(Point a0, Point a1, Point b0, Point b1) {
    const Vector d1 = between(a0, a1);
    const Vector d2 = between(b0, b1);
    if (d1.isZero() || d2.isZero())
        return overflow();
    const double largest = largestCoordinate({a0, a1, b0, b1});
    if (crossIsZero(d1, d2, largest))
        return divisionByZero();
    // The meeting point is a0 + s * d1 = b0 + u * d2.
    const Vector w = between(a0, b0);
    const double denominator = cross(d1, d2);
    const double s = cross(w, d2) / denominator;
    const double u = cross(w, d1) / denominator;
    const Point meeting{float(a0.x + s * d1.x), float(a0.y + s * d1.y)};
    // A line whose second point lies on the other line ends at the meeting point, whatever the
    // rounding makes of s or u there.
    const bool firstEnds = s >= 1.0 || crossIsZero(d2, between(b0, a1), largest);
    const bool secondEnds = u >= 1.0 || crossIsZero(d1, between(a0, b1), largest);
    const Vector towardsFirst = firstEnds ? -d1 : d1;
    const Vector towardsSecond = secondEnds ? -d2 : d2;
    const double angle = normalised(screenDirection(towardsFirst) - screenDirection(towardsSecond));
    return Crossing{meeting, angle > 180.0 ? 360.0 - angle : angle};
}

}  // namespace quarzo::geometry
