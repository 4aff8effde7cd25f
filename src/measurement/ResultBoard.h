#pragma once

#include <QString>

#include <array>

class QLabel;
class QWidget;

namespace quarzo {

// The result rows of the measurement window: each has a caption and a value field.
enum class ResultRow { Angle, First, Second, Third, Fourth };

// The captions (Label5, Label7, Label6, Label1, Label2) and value fields (Label22, Label8,
// Label9, Label4, Label3) of the results, placed on the window's panel.
class ResultBoard {
  public:
    explicit ResultBoard(QWidget* panel);

    void setValue(ResultRow row, const QString& text);
    QString value(ResultRow row) const;
    void showValue(ResultRow row);
    void hideValue(ResultRow row);
    void showCaption(ResultRow row);
    void hideCaption(ResultRow row);

    void showAll();
    void hideValues();
    void hideCaptions();
    void emptyValues();

    QLabel* valueField(ResultRow row) const;
    QLabel* caption(ResultRow row) const;

  private:
    static constexpr int kRows = 5;
    std::array<QLabel*, kRows> m_captions{};
    std::array<QLabel*, kRows> m_values{};
};

}  // namespace quarzo
