/*
 * Checks the measurement helpers: plane geometry on Point values, the text formats and number
 * reading of valueformats, curve length and reference-coefficient texts, and printout placement.
 * Geometry uses screen coordinates, with y growing downwards and angles counted counter-clockwise
 * from the positive x axis, so a point straight above the vertex lies at 90 degrees. Functions
 * that can fail return a Result, and each table gives either an expected value or the expected
 * error number. In the geometry tables kOverflow goes with two points that must differ but
 * coincide, and kDivisionByZero with lines that never meet at one point. Text tests fix an Italian
 * and a United States locale so results do not follow the machine's locale.
 */
#include "measurement/CurveMeasurement.h"
#include "measurement/Geometry.h"
#include "measurement/ValueFormats.h"
#include "measurement/WindowPrintout.h"

#include <QtTest>

#include <cmath>

using namespace quarzo;
using namespace quarzo::geometry;
namespace vf = quarzo::valueformats;

// Registers Point with the meta-type system so it can be a QTest data column and be read back by
// QFETCH.
Q_DECLARE_METATYPE(quarzo::geometry::Point)

namespace {

// Italian rows use a comma for decimals and a dot for groups, United States rows the reverse, as
// the expected texts show.
const QLocale kItalian(QLocale::Italian, QLocale::Italy);
const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);

double degreesOf(double radians) {
    return radians * 180.0 / M_PI;
}

// A side point from the vertex (50, 50) in a quadrant, |dx| and |dy| apart.
Point inQuadrant(int quadrant, float dx, float dy) {
    // Screen y grows downwards, so quadrants 1 and 2, above the vertex, subtract dy and quadrants
    // 1 and 4, right of it, add dx; inQuadrant(2, 10, 5) gives (40, 45).
    const float sx = (quadrant == 1 || quadrant == 4) ? 1.0f : -1.0f;
    const float sy = (quadrant == 1 || quadrant == 2) ? -1.0f : 1.0f;
    return {50 + sx * dx, 50 + sy * dy};
}

// The counter-clockwise angle by quadrants: rows side 1, columns side 2.
double tableAngle(int q1, int q2, double a, double b) {
    // Counter-clockwise turn between two directions in one quadrant, wrapped into 0 to 360: from
    // 63.43 to 26.57 it is 360 + 26.57 - 63.43 = 323.14.
    auto sameQuadrant = [](double from, double to) {
        return to >= from ? to - from : 360 + to - from;
    };
    // The key joins both quadrants, so 23 means side 1 in quadrant 2 and side 2 in quadrant 3.
    // Each case turns the inclinations into directions, a in quadrant 1, 180 - a in 2, 180 + a in
    // 3 and 360 - a in 4, then subtracts the first from the second. For 12 with a = 26.57 and b =
    // 63.43 that is 180 - 63.43 - 26.57 = 90. In quadrants 2 and 4 the direction falls as the
    // inclination rises, so sameQuadrant takes b before a.
    switch (q1 * 10 + q2) {
        case 11:
            return sameQuadrant(a, b);
        case 12:
            return 180 - a - b;
        case 13:
            return 180 + b - a;
        case 14:
            return 360 - a - b;
        case 21:
            return 180 + a + b;
        case 22:
            return sameQuadrant(b, a);
        case 23:
            return a + b;
        case 24:
            return 180 + a - b;
        case 31:
            return 180 + b - a;
        case 32:
            return 360 - a - b;
        case 33:
            return sameQuadrant(a, b);
        case 34:
            return 180 - a - b;
        case 41:
            return a + b;
        case 42:
            return 180 + a - b;
        case 43:
            return 180 + a + b;
        case 44:
            return sameQuadrant(b, a);
    }
    // Quadrant numbers outside 1 to 4 give -1; the data rows only use 1 to 4.
    return -1;
}

}  // namespace

// Each private slot is a test; the _data slots fill the rows their partner slots fetch one at a
// time.
class TestMeasurementGeometry : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void distances_data() {
        QTest::addColumn<Point>("a");
        QTest::addColumn<Point>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("3-4-5") << Point{0, 0} << Point{3, 4} << 5.0;
        QTest::newRow("same point") << Point{7, 7} << Point{7, 7} << 0.0;
        QTest::newRow("negative coordinates") << Point{-2, 5} << Point{4, -3} << 10.0;
        QTest::newRow("vertical") << Point{10, 2} << Point{10, 14.5} << 12.5;
    }
    // Both overloads are checked, the one taking points and the one taking four coordinates, the
    // second with the points swapped, so the distance must also be symmetric.
    void distances() {
        QFETCH(Point, a);
        QFETCH(Point, b);
        QFETCH(double, expected);
        QCOMPARE(DistanzaPunti(a, b), expected);
        QCOMPARE(DistanzaPunti(b.x, b.y, a.x, a.y), expected);
    }

    // Every direction is taken from the vertex (50, 50); with y growing downwards, (50, 40) above
    // it is 90 degrees and (50, 60) below it 270.
    void directions_data() {
        QTest::addColumn<Point>("to");
        QTest::addColumn<double>("expected");
        QTest::addColumn<qint64>("error");
        QTest::newRow("right") << Point{60, 50} << 0.0 << qint64(0);
        QTest::newRow("straight up") << Point{50, 40} << 90.0 << qint64(0);
        QTest::newRow("left") << Point{40, 50} << 180.0 << qint64(0);
        QTest::newRow("straight down") << Point{50, 60} << 270.0 << qint64(0);
        QTest::newRow("up and right") << Point{60, 40} << 45.0 << qint64(0);
        QTest::newRow("down and left") << Point{40, 60} << 225.0 << qint64(0);
        // One right and sqrt(3) down is 60 degrees below the positive x axis, so 360 - 60 = 300;
        // the float coordinate is why the check allows 1e-3.
        QTest::newRow("60 below the right")
            << Point{51, 50 + float(std::sqrt(3.0))} << 300.0 << qint64(0);
        // A point on the vertex has no direction and must fail with kOverflow; the expected 0.0 is
        // then unused.
        QTest::newRow("no direction") << Point{50, 50} << 0.0 << errors::kOverflow;
    }
    void directions() {
        QFETCH(Point, to);
        QFETCH(double, expected);
        QFETCH(qint64, error);
        const Result<double> found = direction({50, 50}, to);
        QCOMPARE(found.ok(), error == 0);
        if (!found.ok()) {
            QCOMPARE(found.error().number, error);
            return;
        }
        QVERIFY2(std::fabs(*found - expected) < 1e-3, qPrintable(QString::number(*found)));
    }

    // Every pair of quadrants, with the first inclination below and above the second.
    void orientedAngleByQuadrants_data() {
        // Four quadrants for each side times two inclination orders make 32 rows, named like
        // "Q2-Q3 steep first".
        QTest::addColumn<int>("q1");
        QTest::addColumn<int>("q2");
        QTest::addColumn<bool>("steepFirst");
        for (int q1 = 1; q1 <= 4; ++q1)
            for (int q2 = 1; q2 <= 4; ++q2)
                for (bool steep : {false, true})
                    QTest::addRow("Q%d-Q%d%s", q1, q2, steep ? " steep first" : "")
                        << q1 << q2 << steep;
    }
    // Side points sit at offsets (10, 5) or (4, 8) from the vertex, mirrored into each quadrant,
    // so the two sides never share an inclination.
    void orientedAngleByQuadrants() {
        QFETCH(int, q1);
        QFETCH(int, q2);
        QFETCH(bool, steepFirst);
        // Inclinations atan(1/2) ~ 26.57 and atan(2) ~ 63.43 degrees.
        const Point shallow1 = inQuadrant(q1, 10, 5), steep1 = inQuadrant(q1, 4, 8);
        const Point shallow2 = inQuadrant(q2, 10, 5), steep2 = inQuadrant(q2, 4, 8);
        const Point side1 = steepFirst ? steep1 : shallow1;
        // Side 2 always takes the inclination side 1 did not, so same-quadrant rows never compare
        // a side with itself.
        const Point side2 = steepFirst ? shallow2 : steep2;
        // The inclinations in degrees are the same in every quadrant because inQuadrant only
        // mirrors the offsets.
        const double a = degreesOf(std::atan2(5.0, 10.0)), b = degreesOf(std::atan2(8.0, 4.0));
        // With the steep side first, side 1 has inclination b and side 2 has a, so the arguments
        // to tableAngle swap; Q1-Q1 without steep first gives sameQuadrant(26.57, 63.43) = 36.87.
        const double expected = steepFirst ? tableAngle(q1, q2, b, a) : tableAngle(q1, q2, a, b);
        const Result<double> angle = AngoloOrientato({50, 50}, side1, side2);
        QVERIFY(angle.ok());
        QVERIFY2(std::fabs(*angle - expected) < 1e-6,
                 qPrintable(QString::number(*angle) + " != " + QString::number(expected)));
        // The result must be normalised to at least 0 and below 360, never 360 itself.
        QVERIFY(*angle >= 0 && *angle < 360);
    }

    // Rows give two side points around the vertex (50, 50) and the expected counter-clockwise turn
    // from the first side to the second.
    void orientedAngles_data() {
        QTest::addColumn<Point>("first");
        QTest::addColumn<Point>("second");
        QTest::addColumn<double>("expected");
        QTest::addColumn<qint64>("error");
        QTest::newRow("right angle Q1 to Q2")
            << Point{60, 40} << Point{40, 40} << 90.0 << qint64(0);
        // Exchanging the sides turns the 90 of the previous row into 360 - 90 = 270.
        QTest::newRow("sides exchanged") << Point{40, 40} << Point{60, 40} << 270.0 << qint64(0);
        // Both points lie on one ray from the vertex, up and right at 45 degrees, so the turn must
        // be 0 and not 360.
        QTest::newRow("one side twice") << Point{60, 40} << Point{70, 30} << 0.0 << qint64(0);
        QTest::newRow("straight angle") << Point{60, 40} << Point{40, 60} << 180.0 << qint64(0);
        QTest::newRow("level right to Q1") << Point{60, 50} << Point{60, 40} << 45.0 << qint64(0);
        QTest::newRow("level left to Q1") << Point{40, 50} << Point{60, 40} << 225.0 << qint64(0);
        QTest::newRow("Q4 to level right") << Point{60, 60} << Point{70, 50} << 45.0 << qint64(0);
        QTest::newRow("level right to level left")
            << Point{70, 50} << Point{30, 50} << 180.0 << qint64(0);
        QTest::newRow("first side straight up")
            << Point{50, 40} << Point{60, 50} << 270.0 << qint64(0);
        QTest::newRow("first side straight down")
            << Point{50, 60} << Point{60, 50} << 90.0 << qint64(0);
        QTest::newRow("second side straight down")
            << Point{60, 40} << Point{50, 70} << 225.0 << qint64(0);
        QTest::newRow("up to down") << Point{50, 45} << Point{50, 80} << 180.0 << qint64(0);
        // A side point on the vertex leaves that side with no direction, in either position, and
        // must fail with kOverflow.
        QTest::newRow("side point on the vertex")
            << Point{50, 50} << Point{60, 40} << 0.0 << errors::kOverflow;
        QTest::newRow("second side point on the vertex")
            << Point{60, 40} << Point{50, 50} << 0.0 << errors::kOverflow;
    }
    void orientedAngles() {
        QFETCH(Point, first);
        QFETCH(Point, second);
        QFETCH(double, expected);
        QFETCH(qint64, error);
        const Result<double> angle = AngoloOrientato({50, 50}, first, second);
        QCOMPARE(angle.ok(), error == 0);
        if (!angle.ok()) {
            QCOMPARE(angle.error().number, error);
            return;
        }
        QVERIFY2(std::fabs(*angle - expected) < 1e-9, qPrintable(QString::number(*angle)));
    }

    // Each row is a line through p0 and p1, a point, its signed distance from the line and the
    // foot of the perpendicular from it.
    void projection_data() {
        QTest::addColumn<Point>("p0");
        QTest::addColumn<Point>("p1");
        QTest::addColumn<Point>("point");
        QTest::addColumn<double>("distance");
        QTest::addColumn<Point>("foot");
        QTest::addColumn<qint64>("error");
        // The foot of both (0, 10) and (10, 0) on the diagonal through the origin is (5, 5), each
        // sqrt(50) = 5 * sqrt(2) away; the two sides carry opposite signs.
        const double diagonal = 5 * std::sqrt(2.0);
        QTest::newRow("left of the diagonal") << Point{0, 0} << Point{10, 10} << Point{0, 10}
                                              << -diagonal << Point{5, 5} << qint64(0);
        QTest::newRow("right of the diagonal")
            << Point{0, 0} << Point{10, 10} << Point{10, 0} << diagonal << Point{5, 5} << qint64(0);
        QTest::newRow("on the line")
            << Point{0, 0} << Point{10, 10} << Point{3, 3} << 0.0 << Point{3, 3} << qint64(0);
        // Slope 1/2 through the origin: the foot of (0, 5) is (2, 1), 2*sqrt(5) away.
        QTest::newRow("shallow line") << Point{0, 0} << Point{4, 2} << Point{0, 5}
                                      << -2 * std::sqrt(5.0) << Point{2, 1} << qint64(0);
        // |dy| from a horizontal line, |dx| from a vertical one, wherever the point lies.
        QTest::newRow("horizontal line, point below")
            << Point{0, 5} << Point{10, 5} << Point{2, 8} << 3.0 << Point{2, 5} << qint64(0);
        QTest::newRow("horizontal line, point above beyond its end")
            << Point{10, 5} << Point{0, 5} << Point{14, 1} << 4.0 << Point{14, 5} << qint64(0);
        QTest::newRow("vertical line, point left")
            << Point{5, 0} << Point{5, 10} << Point{2, 8} << -3.0 << Point{5, 8} << qint64(0);
        QTest::newRow("vertical line, point right")
            << Point{5, 10} << Point{5, 0} << Point{12.5, 1} << 7.5 << Point{5, 1} << qint64(0);
        // A line given by one point twice has no direction and must fail with kOverflow.
        QTest::newRow("one point twice")
            << Point{5, 5} << Point{5, 5} << Point{2, 8} << 0.0 << Point{} << errors::kOverflow;
    }
    void projection() {
        QFETCH(Point, p0);
        QFETCH(Point, p1);
        QFETCH(Point, point);
        QFETCH(double, distance);
        QFETCH(Point, foot);
        QFETCH(qint64, error);
        const Result<Projection> projected = ProiezionePunto(p0, p1, point);
        QCOMPARE(projected.ok(), error == 0);
        if (!projected.ok()) {
            QCOMPARE(projected.error().number, error);
            return;
        }
        // Distances and feet are allowed 1e-5, since the points behind them are built from float
        // coordinates.
        QVERIFY2(std::fabs(projected->distance - distance) < 1e-5,
                 qPrintable(QString::number(projected->distance)));
        QVERIFY(std::fabs(projected->foot.x - foot.x) < 1e-5);
        QVERIFY(std::fabs(projected->foot.y - foot.y) < 1e-5);
    }

    // Each row gives two lines by two points each, their meeting point and the angle the crossing
    // reports; every row expects an angle of at most 180 degrees.
    void intersection_data() {
        QTest::addColumn<Point>("a0");
        QTest::addColumn<Point>("a1");
        QTest::addColumn<Point>("b0");
        QTest::addColumn<Point>("b1");
        QTest::addColumn<Point>("meeting");
        QTest::addColumn<double>("angle");
        QTest::addColumn<qint64>("error");
        // Turning from I->P3 to I->P1 counter-clockwise is 270 degrees, folded to 90.
        QTest::newRow("crossing diagonals") << Point{40, 60} << Point{60, 40} << Point{60, 60}
                                            << Point{40, 40} << Point{50, 50} << 90.0 << qint64(0);
        // The segments themselves never touch, yet the lines through them must meet at (5, 5): the
        // crossing is sought on the extended lines.
        QTest::newRow("lines apart") << Point{0, 0} << Point{1, 1} << Point{10, 0} << Point{9, 1}
                                     << Point{5, 5} << 90.0 << qint64(0);
        // From I towards P1 (right) and towards P3 (up and left, slope 1/2).
        QTest::newRow("with a horizontal line")
            << Point{0, 3} << Point{8, 3} << Point{0, 0} << Point{2, 1} << Point{6, 3}
            << 180 - degreesOf(std::atan(0.5)) << qint64(0);
        // The line y = x meets the vertical x = 3 at (3, 3), where the two lines make 45 degrees.
        QTest::newRow("with a vertical line") << Point{0, 0} << Point{10, 10} << Point{3, 0}
                                              << Point{3, 9} << Point{3, 3} << 45.0 << qint64(0);
        QTest::newRow("vertical and horizontal")
            << Point{3, 0} << Point{3, 9} << Point{0, 12} << Point{1, 12} << Point{3, 12} << 90.0
            << qint64(0);
        // Both lines end at the meeting point: the angle between the clicked segments.
        QTest::newRow("meeting at a clicked point, both lines")
            << Point{0, 10} << Point{10, 0} << Point{20, 10} << Point{10, 0} << Point{10, 0} << 90.0
            << qint64(0);
        // The first line ends where the second crosses it: 135 degrees between the segment
        // P0-P1 and the half-line towards P3, not the 45 of the segment's own direction.
        QTest::newRow("meeting at a clicked point, first line")
            << Point{0, 0} << Point{10, 0} << Point{5, -5} << Point{15, 5} << Point{10, 0} << 135.0
            << qint64(0);
        QTest::newRow("meeting at a clicked point, second line")
            << Point{5, -5} << Point{15, 5} << Point{0, 0} << Point{10, 0} << Point{10, 0} << 135.0
            << qint64(0);
        // Equal slopes with different offsets never meet and must fail with kDivisionByZero, as
        // must two verticals and two segments of one line in the next rows.
        QTest::newRow("parallel") << Point{0, 0} << Point{10, 10} << Point{0, 5} << Point{10, 15}
                                  << Point{} << 0.0 << errors::kDivisionByZero;
        QTest::newRow("both vertical") << Point{3, 0} << Point{3, 9} << Point{7, 9} << Point{7, 2}
                                       << Point{} << 0.0 << errors::kDivisionByZero;
        QTest::newRow("one line") << Point{0, 0} << Point{1, 1} << Point{5, 5} << Point{9, 9}
                                  << Point{} << 0.0 << errors::kDivisionByZero;
        // A line given by one point twice must fail with kOverflow, whichever of the two lines it
        // is.
        QTest::newRow("first line one point twice")
            << Point{4, 4} << Point{4, 4} << Point{3, 0} << Point{3, 9} << Point{} << 0.0
            << errors::kOverflow;
        QTest::newRow("second line one point twice")
            << Point{0, 0} << Point{10, 10} << Point{3, 9} << Point{3, 9} << Point{} << 0.0
            << errors::kOverflow;
    }
    void intersection() {
        QFETCH(Point, a0);
        QFETCH(Point, a1);
        QFETCH(Point, b0);
        QFETCH(Point, b1);
        QFETCH(Point, meeting);
        QFETCH(double, angle);
        QFETCH(qint64, error);
        const Result<Crossing> found = Intersezione(a0, a1, b0, b1);
        QCOMPARE(found.ok(), error == 0);
        if (!found.ok()) {
            QCOMPARE(found.error().number, error);
            return;
        }
        QVERIFY(std::fabs(found->meeting.x - meeting.x) < 1e-4);
        QVERIFY(std::fabs(found->meeting.y - meeting.y) < 1e-4);
        QVERIFY2(std::fabs(found->angle - angle) < 1e-6, qPrintable(QString::number(found->angle)));
    }

    // Points clicked on the pixel grid carry the rounding of their single-precision
    // millimetres: parallel lines stay parallel, and a line ending on the other still ends
    // there, giving the angle between its segment and the other line's half-line towards its
    // second point.
    void intersectionOfClickedPixels() {
        // Converts a pixel to millimetres at 96 pixels per inch, 25.4 / 96 mm each, and stores the
        // result in float: pixel 100 becomes 26.458333 mm before that rounding.
        auto clicked = [](QPoint p) {
            const double millimetresPerPixel = 25.4 / 96;
            return Point{float(p.x() * millimetresPerPixel), float(p.y() * millimetresPerPixel)};
        };
        // 36 line pairs. The second line starts apart pixels away and steps twice along, so its
        // points differ from the first line's while its pixel direction is the same. After float
        // rounding each pair must still fail with kDivisionByZero.
        for (QPoint start : {QPoint(100, 300), QPoint(20, 40), QPoint(480, 500)})
            for (QPoint along : {QPoint(48, -48), QPoint(1, 5), QPoint(7, -60), QPoint(33, 2)})
                for (QPoint apart : {QPoint(0, 48), QPoint(5, 2), QPoint(-60, -30)}) {
                    const Result<Crossing> parallel =
                        Intersezione(clicked(start), clicked(start + along), clicked(start + apart),
                                     clicked(start + apart + 2 * along));
                    QVERIFY(!parallel.ok());
                    QCOMPARE(parallel.error().number, errors::kDivisionByZero);
                }
        // One pixel off parallel over 48 pixels still meets.
        QVERIFY(Intersezione(clicked({100, 300}), clicked({148, 252}), clicked({100, 348}),
                             clicked({148, 301}))
                    .ok());

        // Screen angle of a pixel vector in degrees, with y negated because screen y grows
        // downwards: (0, -1), pointing up, gives 90.
        auto screenDegrees = [](QPoint v) { return degreesOf(std::atan2(-v.y(), v.x())); };
        // Four ends, four back steps and four along steps make 64 cases, less any skipped as
        // parallel.
        for (QPoint end : {QPoint(148, 300), QPoint(497, 13), QPoint(3, 511), QPoint(260, 259)})
            for (QPoint back : {QPoint(-48, 0), QPoint(-7, 3), QPoint(60, -11), QPoint(1, 40)})
                for (QPoint along : {QPoint(3, 5), QPoint(24, 24), QPoint(-40, 1), QPoint(7, -2)}) {
                    // Equal cross products mean back and along are parallel, so the lines would
                    // not meet at one point; those cases are skipped.
                    if (back.x() * along.y() == back.y() * along.x())
                        continue;
                    // Adding 720 keeps fmod's argument positive, since the difference lies between
                    // -360 and 360, and values above 180 are folded. Back (-48, 0) at 180 and
                    // along (3, 5) at -59.04 give 239.04, folded to 120.96.
                    double expected =
                        std::fmod(screenDegrees(back) - screenDegrees(along) + 720, 360);
                    if (expected > 180)
                        expected = 360 - expected;
                    // The first line runs from end + back to end, so it ends on the second line,
                    // which passes through end from end - along to end + along.
                    const Point p0 = clicked(end + back), p1 = clicked(end);
                    const Point p2 = clicked(end - along), p3 = clicked(end + along);
                    // The first line ends on the second, then the second on the first.
                    for (const Result<Crossing>& found :
                         {Intersezione(p0, p1, p2, p3), Intersezione(p2, p3, p0, p1)}) {
                        // Both argument orders must give the same angle, covering a first line and
                        // a second line that end on the other; 1e-3 absorbs the float rounding of
                        // the clicked points.
                        QVERIFY(found.ok());
                        QVERIFY2(std::fabs(found->angle - expected) < 1e-3,
                                 qPrintable(QStringLiteral("end %1,%2 back %3,%4 along %5,%6: %7")
                                                .arg(end.x())
                                                .arg(end.y())
                                                .arg(back.x())
                                                .arg(back.y())
                                                .arg(along.x())
                                                .arg(along.y())
                                                .arg(found->angle)));
                    }
                }
    }

    // Each row gives a locale, a value and the expected oneDecimal and rounded texts.
    void formats_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("f");
        QTest::addColumn<QString>("r");
        QTest::newRow("it 15") << kItalian << 15.0 << "15,0"
                               << "15";
        // With one decimal 12.04 becomes 12,0, and rounded drops a zero decimal to give "12".
        QTest::newRow("it 12.04") << kItalian << 12.04 << "12,0"
                                  << "12";
        // oneDecimal groups thousands while rounded shows no group separator.
        QTest::newRow("it 1234.5") << kItalian << 1234.5 << "1.234,5"
                                   << "1234,5";
        QTest::newRow("it 21.2132") << kItalian << 21.2132 << "21,2"
                                    << "21,2";
        QTest::newRow("it rounds up to an integer") << kItalian << 9.96 << "10,0"
                                                    << "10";
        // oneDecimal keeps the minus sign; rounded drops it, so -7.07 reads "7,1".
        QTest::newRow("it negative") << kItalian << -7.07 << "-7,1"
                                     << "7,1";
        // -0.04 keeps a minus in oneDecimal, "-0,0", while rounded gives a plain "0".
        QTest::newRow("it near zero") << kItalian << -0.04 << "-0,0"
                                      << "0";
        QTest::newRow("us 15") << kUnitedStates << 15.0 << "15.0"
                               << "15";
        QTest::newRow("us 1234.5") << kUnitedStates << 1234.5 << "1,234.5"
                                   << "1234.5";
        QTest::newRow("us negative") << kUnitedStates << -12345.67 << "-12,345.7"
                                     << "12345.7";
    }
    void formats() {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, f);
        QFETCH(QString, r);
        QCOMPARE(vf::oneDecimal(value, locale), f);
        QCOMPARE(vf::rounded(value, locale), r);
        // millimetres must only append " mm" to the text it is given.
        QCOMPARE(vf::millimetres(vf::rounded(value, locale)), r + " mm");
    }

    void angleTexts() {
        QCOMPARE(vf::degrees(90, 2, kItalian), QString::fromUtf8("90,00°"));
        QCOMPARE(vf::degrees(270, 2, kUnitedStates), QString::fromUtf8("270.00°"));
        QCOMPARE(vf::degrees(33.3333, 2, kItalian), QString::fromUtf8("33,33°"));
        // 1005 / 7 = 143.5714..., so two decimals must round it to 143,57.
        QCOMPARE(vf::degrees(1.005e3 / 7, 2, kItalian), QString::fromUtf8("143,57°"));
    }

    void exactTextsReadBack_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::newRow("it third") << kItalian << 1.0 / 3.0;
        QTest::newRow("it coefficient") << kItalian << 70.0 / 33.3;
        QTest::newRow("us coefficient") << kUnitedStates << 105.0 / 88.9;
        QTest::newRow("it large") << kItalian << 123456.789;
        QTest::newRow("it tiny") << kItalian << 1.5e-7;
    }
    // exactText must write enough digits for readNumber to return the identical double, with no
    // group separator even for 123456.789. A value cast to float must also come back equal after
    // reading and casting again. 2.5 must come out as just "2", the locale's decimal point and
    // "5".
    void exactTextsReadBack() {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        const QString text = vf::exactText(value, locale);
        QCOMPARE(vf::readNumber(text, locale), std::optional<double>(value));
        QVERIFY(!text.contains(locale.groupSeparator()));
        const auto single = float(value);
        QCOMPARE(float(*vf::readNumber(vf::exactText(single, locale), locale)), single);
        QCOMPARE(vf::exactText(2.5, locale), QString("2") + locale.decimalPoint() + "5");
    }

    // Each row is text as typed in a field, whether it must read as a number, and the value when
    // it does.
    void readingTypedNumbers_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("it decimal") << kItalian << "12,5" << true << 12.5;
        // A trailing decimal separator is accepted, as when it is still being typed, so "12,"
        // reads as 12.
        QTest::newRow("it separator being typed") << kItalian << "12," << true << 12.0;
        QTest::newRow("it blanks") << kItalian << " 70 " << true << 70.0;
        QTest::newRow("it grouped") << kItalian << "1.234,5" << true << 1234.5;
        // In the Italian locale "1.234,5" reads as grouped, but "7.5" must be refused and not read
        // as any number.
        QTest::newRow("it dot is no decimal") << kItalian << "7.5" << false << 0.0;
        QTest::newRow("it letters") << kItalian << "abc" << false << 0.0;
        QTest::newRow("it number then letters") << kItalian << "12a" << false << 0.0;
        QTest::newRow("it separator alone") << kItalian << "," << false << 0.0;
        QTest::newRow("us decimal") << kUnitedStates << "12.5" << true << 12.5;
        QTest::newRow("us comma is no decimal") << kUnitedStates << "12,5" << false << 0.0;
    }
    // The value is compared only when a number is expected; refused text just needs an empty
    // optional.
    void readingTypedNumbers() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        const std::optional<double> read = vf::readNumber(text, locale);
        QCOMPARE(read.has_value(), number);
        if (number)
            QCOMPARE(*read, value);
    }

    // The coefficient divides the reference by the length as written, read back from its text, so
    // the result is 70 / 33.3 and not 70 / 33.333.
    void referenceDivisionUsesTheRoundedLength() {
        // 33.333 surface millimetres are kept as 33,3.
        const QString measured = curve::measuredText(33.333);
        // measuredText and readNumber are called here without a locale, so the exact "33,3" text
        // is checked only when the default locale reads "0,5" as a half.
        if (vf::readNumber(QStringLiteral("0,5")) == 0.5)
            QCOMPARE(measured, QStringLiteral("33,3"));
        QCOMPARE(*vf::readNumber(measured), 33.3);
        const Result<QString> coefficient = curve::coefficientText(measured, 70);
        QVERIFY(coefficient.ok());
        QCOMPARE(*vf::readNumber(*coefficient), 70.0 / 33.3);
        // 70 / 33.3 is 2.1021... and 70 / 33.333 is 2.1000..., a difference far above rounding.
        QVERIFY(*vf::readNumber(*coefficient) != 70.0 / 33.333);
    }

    // Each row is a measured length, a reference length and the error the coefficient text must
    // report.
    void referenceDivisionOfNothingIsRefused_data() {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("reference");
        QTest::addColumn<qint64>("error");
        QTest::newRow("all clicks on one spot") << 0.0 << 70.0 << errors::kDivisionByZero;
        // 0.04 becomes zero once measuredText keeps one decimal, so dividing by it is refused like
        // an exact zero.
        QTest::newRow("rounds to zero") << 0.04 << 70.0 << errors::kDivisionByZero;
        // Zero divided by zero must be reported as kOverflow, not kDivisionByZero.
        QTest::newRow("zero by zero") << 0.0 << 0.0 << errors::kOverflow;
    }
    void referenceDivisionOfNothingIsRefused() {
        QFETCH(double, measured);
        QFETCH(double, reference);
        QFETCH(qint64, error);
        const Result<QString> coefficient =
            curve::coefficientText(curve::measuredText(measured), reference);
        QVERIFY(!coefficient.ok());
        QCOMPARE(coefficient.error().number, error);
    }

    // length sums the distances between consecutive points: seven steps of 10 give 70, and seven
    // 3-4-5 steps of length 5 give 35.
    void polylineLength() {
        const Points straight = {{0, 0},  {10, 0}, {20, 0}, {30, 0},
                                 {40, 0}, {50, 0}, {60, 0}, {70, 0}};
        QCOMPARE(curve::length(straight), 70.0);
        const Points zigzag = {{0, 0}, {3, 4}, {6, 0}, {9, 4}, {12, 0}, {15, 4}, {18, 0}, {21, 4}};
        QCOMPARE(curve::length(zigzag), 35.0);
    }

    // A printout at its natural size where it fits, else reduced whole, proportions kept.
    void pagePlacement_data() {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<QRectF>("printable");
        QTest::addColumn<QRectF>("placed");
        // The printable area starts at (10, 20), and every expected rectangle keeps that top-left
        // corner, so a reduced printout is not centred.
        const QRectF page(10, 20, 500, 400);
        // A printout that fits is never enlarged: 100 x 50 stays 100 x 50.
        QTest::newRow("fits") << QSizeF(100, 50) << page << QRectF(10, 20, 100, 50);
        QTest::newRow("exactly the page") << QSizeF(500, 400) << page << page;
        QTest::newRow("too wide") << QSizeF(1000, 500) << page << QRectF(10, 20, 500, 250);
        // 200 x 800 on a 500 x 400 area scales by 400 / 800 = 0.5 to 100 x 400; 1000 x 1000 scales
        // by the smaller factor 0.4 to 400 x 400.
        QTest::newRow("too tall") << QSizeF(200, 800) << page << QRectF(10, 20, 100, 400);
        QTest::newRow("too large, height decides")
            << QSizeF(1000, 1000) << page << QRectF(10, 20, 400, 400);
        QTest::newRow("too large, width decides")
            << QSizeF(2000, 1000) << page << QRectF(10, 20, 500, 250);
    }
    void pagePlacement() {
        QFETCH(QSizeF, natural);
        QFETCH(QRectF, printable);
        QFETCH(QRectF, placed);
        // Each edge is compared within 1e-9, so scaled sizes such as 500 x 250 need not be
        // bit-exact; the found rectangle is printed on failure.
        const QRectF found = printout::placeOnPage(natural, printable);
        QVERIFY2(std::fabs(found.x() - placed.x()) < 1e-9 &&
                     std::fabs(found.y() - placed.y()) < 1e-9 &&
                     std::fabs(found.width() - placed.width()) < 1e-9 &&
                     std::fabs(found.height() - placed.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(found.x())
                                .arg(found.y())
                                .arg(found.width())
                                .arg(found.height())));
    }
};

QTEST_GUILESS_MAIN(TestMeasurementGeometry)
#include "test_measurement_geometry.moc"
