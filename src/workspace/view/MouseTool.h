#pragma once

namespace quarzo {

// What a mouse gesture on the image view does, by the codes of the mouse-tool list.
enum class MouseTool {
    None = 0,
    Crosshair = 1,
    Hand = 2,      // drag to pan
    ZoomArea = 3,  // drag a rectangle, zoom to it
    Zoom = 4,      // left button in, right button out
    ZoomIn = 5,
    ZoomOut = 6,
    Line = 7,
    Polygon = 8,  // a click per corner; right click, or a click on the first corner, closes it
    Rectangle = 9,
    Ellipse = 10,
    Freehand = 11,
    Magnifier = 12  // a magnifying loupe while the button is held
};

constexpr int kMouseToolCount = 13;

inline bool drawsShapes(MouseTool tool) {
    return tool >= MouseTool::Line && tool <= MouseTool::Freehand;
}

}  // namespace quarzo
