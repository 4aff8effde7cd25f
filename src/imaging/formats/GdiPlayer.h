#pragma once

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <vector>

namespace quarzo {

// A pen, brush or font made by a metafile record.
struct GdiObject {
    enum Kind { Empty, Pen, Brush, Font };
    Kind kind = Empty;
    QPen pen;
    QBrush brush;
    // Font: height in logical units (negative: character height), escapement in tenths of a
    // degree, and the face.
    int fontHeight = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

// Plays back the drawing records common to WMF and EMF onto a canvas: the device context state
// (objects, colours, text alignment, mapping mode, window and viewport), and lines, shapes,
// text and bitmaps in logical coordinates.
class GdiPlayer {
  public:
    // `deviceToCanvas` maps device units to canvas pixels.
    GdiPlayer(QImage& canvas, const QTransform& deviceToCanvas);
    ~GdiPlayer();

    // Mapping of logical to device units.
    void setMapMode(int mode);
    void setWindowOrg(double x, double y);
    void setWindowExt(double x, double y);
    void setViewportOrg(double x, double y);
    void setViewportExt(double x, double y);

    // Objects: stored at an index, selected into the context, deleted.
    void storeObject(quint32 index, GdiObject object);
    // The lowest index without an object (WMF fills its table this way).
    quint32 lowestFreeIndex() const;
    void selectObject(quint32 index);
    void selectStockObject(quint32 stock);
    void deleteObject(quint32 index);

    void setTextColor(QRgb colour) { m_textColour = colour; }
    void setBackgroundColor(QRgb colour) { m_backgroundColour = colour; }
    void setBackgroundMode(int mode) { m_opaqueBackground = mode == 2; }
    void setTextAlign(int align) { m_textAlign = align; }
    void setPolyFillMode(int mode) { m_fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
    void save();
    void restore();

    void moveTo(QPointF p);
    void lineTo(QPointF p);
    // Lines and cubic Béziers continuing from the current position.
    void polylineTo(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    // A Bézier curve from its first point (groups of three points follow).
    void polyBezier(const QPolygonF& points);

    // Path brackets: between beginPath and endPath drawing builds a path instead of painting.
    void beginPath();
    void endPath() { m_inPath = false; }
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void polyline(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void rectangle(const QRectF& rect);
    void roundRect(const QRectF& rect, QSizeF corner);
    void ellipse(const QRectF& rect);
    // Fills a rectangle with the current brush (pattern blits).
    void fillWithBrush(const QRectF& rect);
    // Text at a logical point; `opaqueRect` (logical) is filled with the background first when
    // valid.
    void text(QPointF at, const QString& text, const QRectF& opaqueRect = {});
    // Draws `source` (a part of it) into a logical rectangle; negative sizes mirror.
    void bitmap(const QImage& source, const QRectF& destination, const QRectF& sourceRect);

    // Logical rectangle from two corners, as GDI gives them.
    static QRectF rectFromCorners(double left, double top, double right, double bottom);
    static QRgb colorRef(quint32 value) {
        return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }

  private:
    struct State {
        int mapMode = 1;
        QPointF windowOrg{0, 0};
        QSizeF windowExt{1, 1};
        QPointF viewportOrg{0, 0};
        QSizeF viewportExt{1, 1};
        QPen pen;
        QBrush brush;
        GdiObject font;
        QRgb textColour;
        QRgb backgroundColour;
        bool opaqueBackground;
        int textAlign;
        Qt::FillRule fillRule;
        QPointF position;
    };
    QTransform logicalToCanvas() const;
    void applyTransform();
    QPen scaledPen() const;

    QPainter m_painter;
    QTransform m_deviceToCanvas;
    int m_mapMode = 1;
    QPointF m_windowOrg{0, 0};
    QSizeF m_windowExt{1, 1};
    QPointF m_viewportOrg{0, 0};
    QSizeF m_viewportExt{1, 1};
    QHash<quint32, GdiObject> m_objects;
    QPen m_pen;
    QBrush m_brush;
    GdiObject m_font;
    QRgb m_textColour = qRgb(0, 0, 0);
    QRgb m_backgroundColour = qRgb(255, 255, 255);
    bool m_opaqueBackground = true;
    int m_textAlign = 0;
    Qt::FillRule m_fillRule = Qt::OddEvenFill;
    QPointF m_position;
    std::vector<State> m_saved;
    bool m_inPath = false;
    QPainterPath m_path;
};

}  // namespace quarzo
