/*
 * Builds the colourise dialog. Three check boxes choose which HSL components of a colour apply.
 * Three bars and the colour chooser set that colour, which is held as the back colour of btnColor.
 * Bar moves repaint the button through hslToRgb and request a preview refresh that reruns adjust
 * on a reduced copy; apply runs the same adjust on the working image. Unlike the brightness
 * dialog, the preview is always drawn, and the real-time box only decides whether drags are
 * followed.
 */
#include "operations/colour/ColorizeDialog.h"

#include "core/Colors.h"
#include "imaging/ImagingObject.h"
#include "operations/colour/ColourDialogParts.h"
#include "operations/colour/CommonColourDialog.h"
#include "operations/DialogErrorBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace quarzo {

using namespace colour_parts;

ColorizeDialog::ColorizeDialog(QWidget* owner)
    : ColourDialogWindow(QStringLiteral("frmColorize"),
                         QStringLiteral("Modifica Croma, Saturazione e Luminescenza"), 7230, 2775,
                         owner),
      m_hue(check(this, "chkHue", "Hue 255", true, 60, 60)),
      m_sat(check(this, "chkSat", "Sat 255", true, 60, 300)),
      m_lum(check(this, "chkLum", "Lum 255", false, 60, 540)),
      m_hueBar(bar(this, "scrHue", 0, 255, 127, {1110, 90, 6015, 165})),
      m_satBar(bar(this, "scrSat", 0, 255, 127, {1110, 330, 6015, 165})),
      m_lumBar(bar(this, "scrLum", 0, 255, 127, {1110, 570, 6015, 165})),
      m_colour(colourButton(this, "btnColor", {810, 1140, 1005, 435})),
      m_realTime(check(this, "chkRealTimePreview", "Real-Time Preview", false, 2520, 1320, 1875)),
      m_picture(pictureBox(this, {4920, 840, 2205, 1305})),
      m_apply(button(this, "btnApply", "&Applica", {840, 2220, 1395, 465})),
      m_cancel(button(this, "btnCancel", "&Annulla", {2610, 2220, 1395, 465})),
      m_preview(*m_picture),
      m_refresh([this] { refreshPreview(); }) {
    // The button starts with this colour; the bars' values replace it only once one of them
    // changes.
    paintButton(m_colour, QColor(63, 190, 187));
    m_apply->setDefault(true);
    for (QScrollBar* b : {m_hueBar, m_satBar, m_lumBar}) {
        connect(b, &QScrollBar::valueChanged, this, [this, b] { onBarChanged(b); });
        connect(b, &QScrollBar::sliderReleased, this, [this, b] { onBarChanged(b); });
    }
    for (QCheckBox* box : {m_hue, m_sat, m_lum})
        connect(box, &QCheckBox::clicked, this, [this] { m_refresh.request(); });
    connect(m_colour, &QPushButton::clicked, this, &ColorizeDialog::chooseColour);
    connect(m_apply, &QPushButton::clicked, this, &ColorizeDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &ColorizeDialog::cancel);
}

ColorizeDialog::~ColorizeDialog() = default;

Status ColorizeDialog::Setup(ImagingObject& imaging) {
    m_imaging = &imaging;
    const QRect client = rect();
    const int barsBottom = m_lumBar->geometry().bottom() + 1;
    const int checkRight = m_realTime->geometry().right() + 1;
    // The preview fills the area below the bars and right of the real-time box, less 8 px across
    // and 16 px down.
    const QSize fit(client.width() - checkRight - 8, client.height() - barsBottom - 16);
    if (Status s = m_preview.build(imaging, fit,
                                   QRect(checkRight, barsBottom, client.width() - checkRight,
                                         client.height() - barsBottom));
        !s)
        return s;
    // The first preview already shows the colourised copy.
    refreshPreview();
    return {};
}

QColor ColorizeDialog::colour() const {
    return buttonColour(m_colour);
}

Status ColorizeDialog::adjust(ImagingObject& imaging) const {
    const Color colourObject = imaging.support().Color(bgrFromColor(colour()), 255);
    return imaging.filters().colorize(colourObject, m_hue->isChecked(), m_sat->isChecked(),
                                      m_lum->isChecked());
}

void ColorizeDialog::onBarChanged(QScrollBar* changed) {
    // Pointers pick the row; any bar other than hue or sat counts as lum.
    QCheckBox* box = changed == m_hueBar ? m_hue : changed == m_satBar ? m_sat : m_lum;
    const char* prefix = changed == m_hueBar ? "Hue: " : changed == m_satBar ? "Sat: " : "Lum: ";
    box->setText(QString::fromLatin1(prefix) + QString::number(changed->value()));
    // The new colour comes from all three bars, not just the moved one.
    const Color rgb = Support().hslToRgb(m_hueBar->value(), m_satBar->value(), m_lumBar->value());
    paintButton(m_colour, QColor(rgb.red, rgb.green, rgb.blue));
    // While dragging only the real-time mode follows the bar.
    if (!changed->isSliderDown() || m_realTime->isChecked())
        m_refresh.request();
}

void ColorizeDialog::chooseColour() {
    const std::optional<QColor> chosen = CommonColourDialog::choose();
    // A cancelled chooser changes nothing.
    if (!chosen)
        return;
    paintButton(m_colour, *chosen);
    const Hsl hsl = Support().rgbToHsl(chosen->red(), chosen->green(), chosen->blue());
    // The labels are set here because a bar whose value is already equal emits no signal, and
    // onBarChanged would not rewrite its label.
    m_hue->setText(QStringLiteral("Hue: ") + QString::number(hsl.hue));
    m_sat->setText(QStringLiteral("Sat: ") + QString::number(hsl.saturation));
    m_lum->setText(QStringLiteral("Lum: ") + QString::number(hsl.luminance));
    // A bar whose value changes reacts as to the user: the button ends with the colour the
    // three values give back.
    m_hueBar->setValue(hsl.hue);
    m_satBar->setValue(hsl.saturation);
    m_lumBar->setValue(hsl.luminance);
    // Requests a refresh even when no bar changed, since the button then keeps the chosen colour.
    m_refresh.request();
}

void ColorizeDialog::refreshPreview() {
    // No mode check: every request redraws the preview.
    m_preview.showAdjusted([this](ImagingObject& copy) { return adjust(copy); });
}

void ColorizeDialog::apply() {
    m_preview.release();
    hide();
    if (m_imaging)
        reportDialogStatus(adjust(*m_imaging));
    // The dialog is accepted whatever reportDialogStatus did with a failure.
    done(QDialog::Accepted);
}

void ColorizeDialog::cancel() {
    m_preview.release();
    // Only the copy was adjusted, so no restore is needed.
    done(QDialog::Rejected);
}

}  // namespace quarzo
