/*
 * Each measurement takes the clicked points in screen millimetres, draws its construction on the
 * surface and writes formatted results on the board. Lengths are scaled by the sheet's coefficient
 * before formatting, while angles are written as computed. Success returns an empty Status. When a
 * geometry helper fails, its error is returned and the rows are left as they were, though any
 * lines drawn before the failure stay on the surface.
 */
#include "measurement/PointMeasurements.h"

#include "measurement/MeasuringSurface.h"
#include "measurement/ResultBoard.h"
#include "measurement/ValueFormats.h"

namespace quarzo::measurements {

namespace {

using geometry::DistanzaPunti;
namespace vf = valueformats;

QString lengthF(double length) {
    return vf::millimetres(vf::oneDecimal(length));
}

// Whole millimetres, unlike lengthF's one decimal.
QString lengthR(double length) {
    return vf::millimetres(vf::rounded(length));
}

void showCaptions(ResultBoard& board, std::initializer_list<ResultRow> rows) {
    for (ResultRow row : rows)
        board.showCaption(row);
}

}  // namespace

Status distance(const Points& p, MeasurementSheet& sheet) {
    const double d = DistanzaPunti(p[0], p[1]);
    sheet.surface.drawLine(p[0], p[1]);
    sheet.board.setValue(ResultRow::First, lengthF(sheet.coefficient * d));
    return {};
}

// Reads p[0] to p[3] as consecutive corners, so p must hold at least four points. The sides
// alternate between rounded and one-decimal values.
Status quadrilateral(const Points& p, MeasurementSheet& sheet) {
    ResultBoard& board = sheet.board;
    board.showValue(ResultRow::Fourth);
    board.showValue(ResultRow::Third);
    showCaptions(board, {ResultRow::Third, ResultRow::Fourth, ResultRow::Second, ResultRow::First});
    sheet.surface.drawLine(p[0], p[1]);
    sheet.surface.drawLine(p[0], p[3]);
    sheet.surface.drawLine(p[1], p[2]);
    sheet.surface.drawLine(p[3], p[2]);
    const double c = sheet.coefficient;
    board.setValue(ResultRow::First, lengthR(c * DistanzaPunti(p[0], p[1])));
    board.setValue(ResultRow::Second, lengthF(c * DistanzaPunti(p[1], p[2])));
    board.setValue(ResultRow::Third, lengthR(c * DistanzaPunti(p[2], p[3])));
    board.setValue(ResultRow::Fourth, lengthF(c * DistanzaPunti(p[3], p[0])));
    return {};
}

Status projection(const Points& p, MeasurementSheet& sheet) {
    // Checked before any drawing, so a failed projection leaves the surface untouched.
    const Result<geometry::Projection> projected = geometry::ProiezionePunto(p[0], p[1], p[2]);
    if (!projected)
        return projected.error();
    sheet.surface.drawLine(p[0], p[1]);
    sheet.surface.drawLine(projected->foot, p[2]);
    showCaptions(sheet.board, {ResultRow::First, ResultRow::Second});
    const double c = sheet.coefficient;
    sheet.board.setValue(ResultRow::Second, lengthR(c * projected->distance));
    sheet.board.setValue(ResultRow::First, lengthF(c * DistanzaPunti(p[0], p[1])));
    return {};
}

Status angle(const Points& p, MeasurementSheet& sheet) {
    // The vertex is p[0], and both arms are measured from it.
    const Result<double> alpha = geometry::AngoloOrientato(p[0], p[1], p[2]);
    if (!alpha)
        return alpha.error();
    sheet.board.setValue(ResultRow::Angle, vf::degrees(*alpha, 2));
    sheet.surface.drawLine(p[1], p[0]);
    sheet.surface.drawLine(p[2], p[0]);
    // Narrowed to float before scaling, so the shown lengths carry float precision.
    const auto d1 = float(DistanzaPunti(p[0], p[1]));
    const auto d2 = float(DistanzaPunti(p[0], p[2]));
    sheet.board.setValue(ResultRow::First, lengthF(d1 * sheet.coefficient));
    sheet.board.setValue(ResultRow::Second, lengthF(d2 * sheet.coefficient));
    return {};
}

Status intersection(const Points& p, MeasurementSheet& sheet) {
    // The two lines are drawn before the crossing is computed, so they stay on the surface even
    // when it fails.
    sheet.surface.drawLine(p[0], p[1]);
    sheet.surface.drawLine(p[2], p[3]);
    const Result<geometry::Crossing> crossing = geometry::Intersezione(p[0], p[1], p[2], p[3]);
    if (!crossing)
        return crossing.error();
    // Joins the meeting point to the second click of each line.
    sheet.surface.drawLine(crossing->meeting, p[1]);
    sheet.surface.drawLine(crossing->meeting, p[3]);
    sheet.board.showCaption(ResultRow::Angle);
    // Decimal places follow regionalDecimals rather than the fixed two used by angle.
    sheet.board.setValue(ResultRow::Angle, vf::degrees(crossing->angle, vf::regionalDecimals()));
    return {};
}

}  // namespace quarzo::measurements
