/*
 * Runs the negative filter against a colour that six boxes, three bars and the colour chooser all
 * edit. Each edit updates m_colour and then calls refresh, which rewrites every control from that
 * colour and reruns the preview. m_refreshing stops the controls' own change signals from feeding
 * back while refresh rewrites them. Setup must come before Apply, because Apply runs the filter on
 * the imaging object that Setup stored. Apply and Cancel release the preview copy but keep the
 * window, so the next Setup rebuilds the preview for the new image.
 */
#include "operations/colour/NegativeColorDialog.h"

#include "core/Numbers.h"
#include "imaging/ImagingObject.h"
#include "operations/colour/ColourDialogParts.h"
#include "operations/colour/CommonColourDialog.h"
#include "operations/DialogErrorBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace quarzo {

using namespace colour_parts;

namespace {

// The box's text as an integer clamped to 0..255; an empty or unreadable box reads as 0.
int boxValue(const QLineEdit* box) {
    // Out-of-range values are clamped, then rounded half to even: "999" reads as 255, 12.5 as 12
    // and 13.5 as 14.
    const double value = std::clamp(parseLeadingNumber(box->text()), 0.0, 255.0);
    return int(roundHalfEven(value));
}

void setBox(QLineEdit* box, int value) {
    box->setText(QString::number(value));
}

}  // namespace

// The outer size and every position below are in twips; the frame size is taken off the outer size
// to get the client area.
NegativeColorDialog::NegativeColorDialog(QWidget* owner)
    : ColourDialogWindow(QStringLiteral("frmNegativeColor"), QStringLiteral(" Colore Negativo"),
                         6285, 2460, owner),
      m_selectLabel(label(this, "lblSelectColor", "Seleziona:", 420, 90)),
      m_colourButton(colourButton(this, "btnColor", {1230, 60, 525, 285})),
      m_delayed(check(this, "chkDelayedPreview", "& Preview Differito", false, 1872, 60)),
      m_hue(textBox(this, "txtHue", 570, 450)),
      m_sat(textBox(this, "txtSat", 570, 810)),
      m_lum(textBox(this, "txtLum", 570, 1170)),
      m_red(textBox(this, "txtRed", 1740, 450)),
      m_green(textBox(this, "txtGreen", 1740, 810)),
      m_blue(textBox(this, "txtBlue", 1740, 1170)),
      m_redBar(bar(this, "scrRed", 0, 255, 0, {2232, 504, 1425, 240})),
      m_greenBar(bar(this, "scrGreen", 0, 255, 0, {2232, 864, 1425, 240})),
      m_blueBar(bar(this, "scrBlue", 0, 255, 0, {2232, 1224, 1425, 240})),
      m_picture(pictureBox(this, {3810, 90, 2325, 1725})),
      m_apply(button(this, "btnApply", "&Applica", {1740, 1920, 1395, 465})),
      m_cancel(button(this, "btnCancel", "&annulla", {3210, 1920, 1395, 465})),
      m_previewButton(button(this, "btnPreview", "Preview", {4680, 1920, 1395, 465})),
      m_preview(*m_picture) {
    // Each box gets a label whose mnemonic moves focus to that box.
    const struct {
        const char* name;
        const char* text;
        QLineEdit* box;
    } boxLabels[] = {{"lblHue", "&Hue:", m_hue},       {"lblSat", "&Sat:", m_sat},
                     {"lblLum", "&Lum:", m_lum},       {"lblRed", "&Rosso:", m_red},
                     {"lblGreen", "&Verde:", m_green}, {"lblBlue", "&Blue:", m_blue}};
    for (const auto& entry : boxLabels) {
        // Built at the origin first so that adjustSize gives its width, which then places its
        // right edge 4 pixels left of its box.
        QLabel* l = label(this, entry.name, entry.text, 0, 0);
        l->setBuddy(entry.box);
        l->move(entry.box->x() - l->width() - 4, entry.box->y() + 2);
        // The filter limits typing to digits and makes Enter confirm the box.
        entry.box->installEventFilter(this);
        connect(entry.box, &QLineEdit::editingFinished, this,
                [this, box = entry.box] { confirmBox(box); });
    }
    // The Preview button works only in delayed mode; the toggle below keeps it in step with the
    // check box.
    m_previewButton->setEnabled(false);
    for (QScrollBar* b : {m_redBar, m_greenBar, m_blueBar})
        connect(b, &QScrollBar::valueChanged, this, &NegativeColorDialog::onBarChanged);
    connect(m_delayed, &QCheckBox::toggled, m_previewButton, &QPushButton::setEnabled);
    connect(m_previewButton, &QPushButton::clicked, this, &NegativeColorDialog::showAdjusted);
    connect(m_colourButton, &QPushButton::clicked, this, &NegativeColorDialog::chooseColour);
    connect(m_apply, &QPushButton::clicked, this, &NegativeColorDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &NegativeColorDialog::cancel);
}

NegativeColorDialog::~NegativeColorDialog() = default;

Status NegativeColorDialog::Setup(ImagingObject& imaging) {
    m_imaging = &imaging;
    const QRect client = rect();
    const int barsRight = m_redBar->geometry().right() + 1;
    const int buttonTop = m_previewButton->geometry().top();
    // The free area runs from the right edge of the bars to the client's right edge and from the
    // top down to the buttons, less margins of 8 and 16 pixels.
    const QSize fit(client.width() - barsRight - 8, buttonTop - 16);
    // On failure it returns before refresh, leaving the controls as the last opening left them.
    if (Status s = m_preview.build(imaging, fit,
                                   QRect(barsRight, 0, client.width() - barsRight, buttonTop));
        !s)
        return s;
    // Shows the colour kept from the last opening on the new preview.
    refresh();
    return {};
}

Status NegativeColorDialog::adjust(ImagingObject& imaging) const {
    const Color colourObject =
        imaging.support().ColorRGB(m_colour.red(), m_colour.green(), m_colour.blue(), 255);
    return imaging.filters().Negative(colourObject);
}

void NegativeColorDialog::refresh() {
    // Without this flag, setting the red bar would fire onBarChanged and rebuild m_colour from a
    // red that is already new and a green and blue that are still old.
    m_refreshing = true;
    paintButton(m_colourButton, m_colour);
    const Hsl hsl = Support().rgbToHsl(m_colour.red(), m_colour.green(), m_colour.blue());
    setBox(m_hue, hsl.hue);
    setBox(m_sat, hsl.saturation);
    setBox(m_lum, hsl.luminance);
    setBox(m_red, m_colour.red());
    setBox(m_green, m_colour.green());
    setBox(m_blue, m_colour.blue());
    m_redBar->setValue(m_colour.red());
    m_greenBar->setValue(m_colour.green());
    m_blueBar->setValue(m_colour.blue());
    const auto negative = [this](ImagingObject& copy) { return adjust(copy); };
    // In delayed mode the adjustment still runs on the copy, but the picture stays as it was until
    // Preview is pressed.
    if (m_delayed->isChecked())
        m_preview.runAdjusted(negative);
    else
        m_preview.showAdjusted(negative);
    m_refreshing = false;
}

void NegativeColorDialog::showAdjusted() {
    m_preview.showAdjusted([this](ImagingObject& copy) { return adjust(copy); });
}

void NegativeColorDialog::onBarChanged() {
    if (m_refreshing)
        return;
    // Rebuilds the colour from all three bars, because the signal does not say which bar moved.
    m_colour = QColor(m_redBar->value(), m_greenBar->value(), m_blueBar->value());
    refresh();
}

void NegativeColorDialog::confirmBox(QLineEdit* box) {
    if (m_refreshing)
        return;
    if (box == m_red || box == m_green || box == m_blue)
        confirmRgbBox(box);
    else
        confirmHslBox(box);
}

void NegativeColorDialog::confirmRgbBox(QLineEdit* box) {
    const int value = boxValue(box);
    // Writes the clamped value back, so a typed "300" shows as 255.
    setBox(box, value);
    if (box == m_red)
        m_colour.setRed(value);
    else if (box == m_green)
        m_colour.setGreen(value);
    else
        m_colour.setBlue(value);
    refresh();
}

void NegativeColorDialog::confirmHslBox(QLineEdit* box) {
    setBox(box, boxValue(box));
    // Converts from all three HSL boxes, not just the edited one; refresh then rewrites the HSL
    // boxes with rgbToHsl of the converted colour.
    const Color rgb = Support().hslToRgb(boxValue(m_hue), boxValue(m_sat), boxValue(m_lum));
    m_colour = QColor(rgb.red, rgb.green, rgb.blue);
    refresh();
}

bool NegativeColorDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are filtered; every other event goes to the base class.
    if (event->type() != QEvent::KeyPress)
        return ColourDialogWindow::eventFilter(watched, event);
    auto* box = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!box)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        confirmBox(box);
        return true;  // swallowed: Enter confirms the box and presses nothing
    }
    if (key->key() == Qt::Key_Backspace)
        return false;
    // Navigation keys keep working (focus and caret), they type nothing.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
        key->key() == Qt::Key_Escape || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
        key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Delete)
        return false;
    const QString text = key->text();
    // Only one ASCII digit may be typed; a digit from another script passes isDigit but is refused
    // by the code-point check.
    if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128)
        return false;
    // Any other key, such as '-' or '.', beeps and is swallowed.
    QApplication::beep();
    return true;
}

void NegativeColorDialog::chooseColour() {
    const std::optional<QColor> chosen = CommonColourDialog::choose(m_colour);
    if (!chosen)
        return;
    // Only the red, green and blue of the choice are kept.
    m_colour = QColor(chosen->red(), chosen->green(), chosen->blue());
    refresh();
}

void NegativeColorDialog::apply() {
    // The preview copy is dropped before the filter runs on the working image.
    m_preview.release();
    hide();
    // Failures are reported like in the other colour dialogs (a cancelled run stays silent).
    if (m_imaging)
        reportDialogStatus(adjust(*m_imaging));
    // Ends the exec started by showModal.
    done(QDialog::Accepted);
}

void NegativeColorDialog::cancel() {
    // done hides the window and ends the modal loop; the window itself is kept for the next
    // opening.
    m_preview.release();
    done(QDialog::Rejected);
}

}  // namespace quarzo
