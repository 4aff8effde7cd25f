/*
 * Handles the eight-point polyline. length sums the distances between consecutive points, draw
 * traces the segments on the surface, and measure multiplies the length by the sheet's coefficient
 * to get real millimetres.
 */
#include "measurement/CurveMeasurement.h"

#include "measurement/MeasuringSurface.h"
#include "measurement/ResultBoard.h"
#include "measurement/ValueFormats.h"

namespace quarzo::curve {

namespace vf = valueformats;

double length(const Points& p) {
    double sum = 0;
    // Fewer than two points give 0.
    for (size_t i = 0; i + 1 < p.size(); ++i)
        sum += geometry::DistanzaPunti(p[i], p[i + 1]);
    return sum;
}

void draw(const Points& p, MeasuringSurface& surface) {
    // For eight points the loop draws P0-P1 through P5-P6, and the line below draws the last
    // segment from P7 back to P6.
    for (size_t i = 0; i + 2 < p.size(); ++i)
        surface.drawLine(p[i], p[i + 1]);
    if (p.size() >= 2)
        surface.drawLine(p[p.size() - 1], p[p.size() - 2]);
}

QString measuredText(double measured) {
    return vf::rounded(measured);
}

Result<QString> coefficientText(const QString& measuredText, double reference) {
    // Unreadable text counts as zero. A zero reference over a zero length is reported as an
    // overflow (0/0); any other reference over zero is a division by zero.
    const double rounded = vf::readNumber(measuredText).value_or(0.0);
    if (rounded == 0)
        return reference == 0 ? geometry::overflow() : geometry::divisionByZero();
    return vf::exactText(reference / rounded);
}

Status measure(const Points& p, MeasurementSheet& sheet) {
    ResultBoard& board = sheet.board;
    board.showValue(ResultRow::Fourth);
    board.showValue(ResultRow::Third);
    for (ResultRow row : {ResultRow::Third, ResultRow::Fourth, ResultRow::Second, ResultRow::First})
        board.showCaption(row);
    draw(p, sheet.surface);
    board.setValue(ResultRow::First, vf::millimetres(vf::rounded(sheet.coefficient * length(p))));
    return {};
}

}  // namespace quarzo::curve
