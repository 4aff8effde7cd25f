/*
 * Builds the mode selector, a painted rounded rectangle with a group box of six colored radio
 * buttons over it, all placed in twips on the parent. A click on a button is turned into chosen()
 * carrying the Mode whose value is that button's index, so kOptions, m_options and Mode must keep
 * the same order. Showing and hiding moves the frame and the shape together.
 */
#include "measurement/ModePanel.h"

#include "core/Colors.h"
#include "core/Twips.h"

#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

namespace quarzo {

namespace {

struct OptionLayout {
    const char* name;
    const char* caption;
    quint32 back;
};

// In the order of Mode.
constexpr OptionLayout kOptions[] = {
    {"OptionDist", "Distanza", 0x00C0C0C0},        {"OptionQuadr", "Quadrilatero", 0x00C0FFC0},
    {"OptionPro", "Proiezione", 0x0080FFFF},       {"OptionAngolo", "Angolo", 0x00C0C0FF},
    {"OptionIntesez", "Intersezione", 0x00FFFF80}, {"OptionFour", "Curva  (8 Punti)", 0x0080C0FF},
};

constexpr quint32 kPanelBlue = 0x00FF0000;

// Shape1: a filled rounded rectangle.
class RoundedShape : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(colorFromBgr(kPanelBlue));
        // One eighth of the shorter side; for example, a 185 by 273 pixel shape gets radius
        // 23.125.
        const double radius = std::min(width(), height()) / 8.0;
        // Inset by half a pixel so the antialiased one-pixel outline stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

}  // namespace

int pointCount(Mode mode) {
    switch (mode) {
        case Mode::Distance:
            return 2;
        case Mode::Projection:
        case Mode::Angle:
            return 3;
        case Mode::Quadrilateral:
        case Mode::Intersection:
            return 4;
        case Mode::Curve:
            return 8;
    }
    // Reached only for a value outside the enum.
    return 0;
}

ModePanel::ModePanel(QWidget* parent) : QObject(parent) {
    m_shape = new RoundedShape(parent);
    m_shape->setObjectName(QStringLiteral("Shape1"));
    m_shape->setGeometry(twipsRect(240, 3480, 2775, 4095));

    m_frame = new QGroupBox(QStringLiteral("OPZIONI"), parent);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setGeometry(twipsRect(600, 3720, 2055, 3495));
    m_frame->setAutoFillBackground(true);
    QPalette framePalette = m_frame->palette();
    framePalette.setColor(QPalette::Window, colorFromBgr(kPanelBlue));
    framePalette.setColor(QPalette::WindowText, framePalette.color(QPalette::HighlightedText));
    m_frame->setPalette(framePalette);

    const double optionHeight = 375;
    const double optionGap = 165;
    // Counts to the six entries of m_options while indexing kOptions, which has the same six
    // entries.
    for (int i = 0; i < int(m_options.size()); ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(kOptions[i].caption), m_frame);
        option->setObjectName(QString::fromLatin1(kOptions[i].name));
        option->setGeometry(
            twipsRect(120, 360 + i * (optionHeight + optionGap), 1815, optionHeight));
        option->setAutoFillBackground(true);
        QPalette palette = option->palette();
        palette.setColor(QPalette::Window, colorFromBgr(kOptions[i].back));
        palette.setColor(QPalette::Button, colorFromBgr(kOptions[i].back));
        palette.setColor(QPalette::WindowText, Qt::black);
        option->setPalette(palette);
        const auto mode = Mode(i);
        // The mode is captured by value, so each button reports its own index.
        connect(option, &QRadioButton::clicked, this, [this, mode] { Q_EMIT chosen(mode); });
        m_options[i] = option;
    }
}

// Returns the first checked option, or nullopt while none has been checked yet.
std::optional<Mode> ModePanel::selected() const {
    for (int i = 0; i < int(m_options.size()); ++i)
        if (m_options[i]->isChecked())
            return Mode(i);
    return std::nullopt;
}

void ModePanel::select(Mode mode) {
    // setChecked does not emit clicked, so chosen is emitted explicitly to match a user click.
    option(mode)->setChecked(true);
    Q_EMIT chosen(mode);
}

bool ModePanel::isShown() const {
    // Judged from the frame alone, since setShown keeps the shape in step with it.
    return !m_frame->isHidden();
}

void ModePanel::setShown(bool shown) {
    m_frame->setVisible(shown);
    m_shape->setVisible(shown);
}

}  // namespace quarzo
