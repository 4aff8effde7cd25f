/*
 * Helpers shared by the metafile readers. One checks that a GUI application exists for painting;
 * the others map GDI pen and brush records to QPen and QBrush, taking colours through
 * GdiPlayer::colorRef.
 */
#include "imaging/formats/MetafileCommon.h"

#include <QGuiApplication>

namespace quarzo::metafile {

bool canRender() {
    // qobject_cast yields null when there is no application instance, or when it is only a
    // QCoreApplication; null converts to false.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

QPen penFromGdi(int style, double width, quint32 colorRef) {
    QPen pen(QColor(GdiPlayer::colorRef(colorRef)));
    // Only the low four bits choose the dash style. Style 5 means no pen at all, and any unknown
    // value falls back to a solid line.
    switch (style & 0x0F) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case 5:
            return QPen(Qt::NoPen);
        default:
            pen.setStyle(Qt::SolidLine);
            break;
    }
    // A zero or negative width becomes a cosmetic zero-width pen, which Qt draws one pixel wide
    // whatever the transform.
    if (width <= 0) {
        pen.setWidth(0);
        pen.setCosmetic(true);
    } else {
        pen.setWidthF(width);
    }
    return pen;
}

QBrush brushFromGdi(int style, quint32 colorRef, int hatch) {
    const QColor colour(GdiPlayer::colorRef(colorRef));
    switch (style) {
        case 1:
            return QBrush(Qt::NoBrush);
        case 2: {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
            // Hatch indexes 0..5 select a pattern; any other value gives a solid fill.
            return QBrush(colour, hatch >= 0 && hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
        }
        default:
            return QBrush(colour);
    }
}

}  // namespace quarzo::metafile
