#pragma once

#include <QLabel>

namespace quarzo {

// A label that acts as a button on the start screen: text and background colours of its own
// and an optional single-line border.
class ChoiceLabel : public QLabel {
    Q_OBJECT
  public:
    ChoiceLabel(const QString& name, const QString& text, QWidget* parent);

    QColor foreColor() const;
    QColor backColor() const;
    bool bordered() const { return m_bordered; }

    void setForeColor(const QColor& color);
    void setBackColor(const QColor& color);
    void setBordered(bool bordered);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_bordered = true;
};

}  // namespace quarzo
