#pragma once

#include "operations/drawing/TextSettings.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quarzo {

class WorkspaceWindow;

// frmText: writes a line or a box of text into the working image. While it is open its text is
// previewed over the view at each repaint, through the view's mapping, exactly as it will be
// drawn. Its settings go to the working image's drawing, where they stay for the shape tools.
class TextWindow : public QDialog {
    Q_OBJECT
  public:
    explicit TextWindow(WorkspaceWindow& workspace);
    ~TextWindow() override;

    // The preview, drawn with the view's painter. A value that cannot be used is skipped and its
    // box marked; nothing is reported.
    void Draw(QPainter& painter);

    // True when the box of that field holds a value that cannot be used.
    bool isMarkedFaulty(const QWidget* box) const;

  private:
    void buildControls();
    void setMultiline(bool on);
    void chooseColor();
    void preview();
    void accept() override;
    // Reads the window's values; faulty boxes are marked.
    QList<TextFault> read(TextSettings& settings);
    // Gives the settings to the working image's drawing.
    void applyToDrawing(const TextSettings& settings);
    QLineEdit* boxOf(TextField field) const;
    void showColor();

    WorkspaceWindow& m_workspace;
    QColor m_color = Qt::black;
    QLineEdit* m_single = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QCheckBox* m_multiline = nullptr;
    QComboBox* m_fonts = nullptr;
    QComboBox* m_weight = nullptr;
    QComboBox* m_size = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeThru = nullptr;
    QComboBox* m_align = nullptr;
    QLineEdit* m_antialias = nullptr;
    QLineEdit* m_alpha = nullptr;
    QPushButton* m_colorButton = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QLineEdit* m_w = nullptr;
    QLineEdit* m_h = nullptr;
    QList<QWidget*> m_faulty;
};

}  // namespace quarzo
