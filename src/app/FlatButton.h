#pragma once

#include <QPushButton>

namespace quarzo {

// A flat push button of the workspace: no bevel, a caption in "Comic Sans MS", a light cyan (or
// cyan) background that turns pink while the pointer is over it. Placed in twips.
class FlatButton : public QPushButton {
    Q_OBJECT
  public:
    static constexpr quint32 kLightCyan = 0x00FFFF80;
    static constexpr quint32 kCyan = 0x00FFFF00;
    static constexpr quint32 kHover = 0x00FFC0FF;
    static constexpr double kHeightTwips = 375;
    static constexpr double kPointSize = 9.75;

    FlatButton(const QString& name, const QString& caption, QWidget* parent);

    // Places the button at (left, top) in twips, `width` twips wide and one button high.
    void place(double left, double top, double width);
    void setPointSize(double pointSize);

    QColor backColor() const { return m_back; }
    void setBackColor(quint32 bgr);
    bool underPointer() const { return m_underPointer; }
    // The colour the button shows now: pink under the pointer, its background otherwise.
    QColor shownColor() const;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_back;
    bool m_underPointer = false;
};

}  // namespace quarzo
