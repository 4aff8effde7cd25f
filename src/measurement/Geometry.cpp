#include "measurement/Geometry.h"

#include <cmath>

namespace quarzo::geometry {

namespace {

constexpr auto kSource = "Goniometro";

// The direction of a side measured counter-clockwise on screen from the rightward horizontal,
// given its inclination (0..90 degrees) and where its point lies from the vertex.
double direction(double inclination, float dx, float dy) {
    if (dy < 0)
        return dx > 0 ? inclination : 180.0 - inclination;
    if (dy > 0)
        return dx > 0 ? 360.0 - inclination : 180.0 + inclination;
    return dx > 0 ? 0.0 : 180.0;
}

Result<double> sideDirection(Point vertex, Point side) {
    const float dx = side.x - vertex.x;
    const float dy = side.y - vertex.y;
    const Result<double> inclination = InclinazioneGradi(std::fabs(dy), std::fabs(dx));
    if (!inclination)
        return inclination.error();
    return direction(*inclination, dx, dy);
}

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

Error divisionByZero() {
    return Error{errors::kDivisionByZero, QStringLiteral("Division by zero"),
                 QString::fromLatin1(kSource)};
}

Error overflow() {
    return Error{errors::kOverflow, QStringLiteral("Overflow"), QString::fromLatin1(kSource)};
}

Result<float> divide(float dividend, float divisor) {
    if (divisor == 0)
        return dividend == 0 ? overflow() : divisionByZero();
    const float quotient = dividend / divisor;
    if (!std::isfinite(quotient))
        return overflow();
    return quotient;
}

double DistanzaPunti(double x1, double y1, double x2, double y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double DistanzaPunti(Point a, Point b) {
    return DistanzaPunti(a.x, a.y, b.x, b.y);
}

Result<double> InclinazioneGradi(double u, double v) {
    if (v == 0)
        return u == 0 ? overflow() : divisionByZero();
    const double pi = 4.0 * std::atan(1.0);
    return std::atan(u / v) * 180.0 / pi;
}

Result<Projection> ProiezionePunto(Point first, Point second, Point point) {
    const Result<float> slope = divide(second.y - first.y, second.x - first.x);
    if (!slope)
        return slope.error();
    const float a = *slope;
    const Result<float> perpendicular = divide(-1.0f, a);
    if (!perpendicular)
        return perpendicular.error();
    const float b = *perpendicular;
    const Result<float> footX = divide(a * first.x - b * point.x - first.y + point.y, a - b);
    if (!footX)
        return footX.error();
    const Point foot{*footX, a * *footX - a * first.x + first.y};
    if (!finite(foot))
        return overflow();
    const auto length = float(DistanzaPunti(foot, point));
    float distance = 0;
    if (point.x > foot.x)
        distance = length;
    else if (foot.x > point.x)
        distance = -length;
    return Projection{distance, foot};
}

Result<double> AngoloOrientato(Point vertex, Point firstSide, Point secondSide) {
    const Result<double> first = sideDirection(vertex, firstSide);
    if (!first)
        return first.error();
    const Result<double> second = sideDirection(vertex, secondSide);
    if (!second)
        return second.error();
    double angle = *second - *first;
    if (angle < 0)
        angle += 360.0;
    return angle >= 360.0 ? angle - 360.0 : angle;
}

Result<Point> Intersezione(Point a0, Point a1, Point b0, Point b1) {
    const Result<float> m1 = divide(a1.y - a0.y, a1.x - a0.x);
    if (!m1)
        return m1.error();
    const Result<float> m2 = divide(b1.y - b0.y, b1.x - b0.x);
    if (!m2)
        return m2.error();
    const Result<float> x = divide(*m1 * a0.x - *m2 * b1.x - a0.y + b1.y, *m1 - *m2);
    if (!x)
        return x.error();
    const Point meeting{*x, *m1 * *x - *m1 * a0.x + a0.y};
    if (!finite(meeting))
        return overflow();
    return meeting;
}

}  // namespace quarzo::geometry
