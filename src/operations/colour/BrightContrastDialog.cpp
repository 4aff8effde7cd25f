/*
 * Builds the brightness and contrast dialog from colour_parts widgets. It ties the bars, the two
 * mutually exclusive preview boxes and the buttons to a ColourPreview of a reduced copy. Bar
 * changes request a refresh through m_refresh, which reruns adjust on the copy. Apply releases the
 * preview and runs the same adjust on the working image.
 */
#include "operations/colour/BrightContrastDialog.h"

#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "operations/colour/ColourDialogParts.h"
#include "operations/DialogErrorBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace quarzo {

namespace {
// Contrast pivots around mid-gray.
constexpr bool kAroundMidGray = true;
}  // namespace

BrightContrastDialog::BrightContrastDialog(QWidget* owner)
    : ColourDialogWindow(QStringLiteral("frmBrightContrast"),
                         QStringLiteral("Luminosità e Contrasto"), 7230, 2775, owner),
      m_brightness(colour_parts::bar(this, "scrBrightness", -100, 100, 0, {150, 600, 4425, 165})),
      m_contrast(colour_parts::bar(this, "scrContrast", -100, 100, 0, {150, 1380, 4425, 165})),
      m_brightnessLabel(colour_parts::label(this, "lblBrightness", "Luminosità: 0", 1905, 210)),
      m_contrastLabel(colour_parts::label(this, "lblContrast", "Contrasto: 0", 1905, 990)),
      m_picture(colour_parts::pictureBox(this, {4890, 150, 2205, 1905})),
      m_realTime(
          colour_parts::check(this, "chkRealTimePreview", "Real-Time Preview", true, 4830, 2190)),
      m_delayed(
          colour_parts::check(this, "chkDelayedPreview", "Preview Differito", false, 4830, 2460)),
      m_apply(colour_parts::button(this, "btnApply", "&Applica", {840, 2220, 1395, 465})),
      m_cancel(colour_parts::button(this, "btnCancel", "&Annulla", {2610, 2220, 1395, 465})),
      m_preview(*m_picture),
      m_refresh([this] { refreshPreview(); }) {
    // Enter in the dialog triggers Applica.
    m_apply->setDefault(true);
    for (QScrollBar* bar : {m_brightness, m_contrast}) {
        // valueChanged covers dragging, arrows and track clicks; sliderReleased adds the end of a
        // drag, which delayed mode waits for.
        connect(bar, &QScrollBar::valueChanged, this, [this, bar] { onBarChanged(bar); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] { onBarChanged(bar); });
    }
    connect(m_realTime, &QCheckBox::clicked, this,
            [this] { onCheckClicked(m_realTime, m_delayed); });
    connect(m_delayed, &QCheckBox::clicked, this,
            [this] { onCheckClicked(m_delayed, m_realTime); });
    connect(m_apply, &QPushButton::clicked, this, &BrightContrastDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &BrightContrastDialog::cancel);
}

BrightContrastDialog::~BrightContrastDialog() = default;

Status BrightContrastDialog::Setup(ImagingObject& imaging) {
    m_imaging = &imaging;
    const QRect client = rect();
    // Adding 1 turns the inclusive right edge into the first column past the bars.
    const int barsRight = m_brightness->geometry().right() + 1;
    const int checkTop = m_realTime->geometry().top();
    // The preview may use the space right of the bars and above the check boxes, less 8 px across
    // and 16 px down; e.g. a 482 px wide client with bars ending at 305 leaves 169 px of width.
    const QSize fit(client.width() - barsRight - 8, checkTop - 16);
    return m_preview.build(imaging, fit, QRect(barsRight, 0, client.width() - barsRight, checkTop));
}

Status BrightContrastDialog::adjust(ImagingObject& imaging) const {
    return imaging.filters().brightnessContrast(m_brightness->value(), m_contrast->value(),
                                                kAroundMidGray);
}

void BrightContrastDialog::onBarChanged(QScrollBar* bar) {
    updateLabelOf(bar);
    // While dragging only the real-time mode follows; a released bar, an arrow or a click on
    // the track refresh in both modes.
    const bool dragging = bar->isSliderDown();
    // Example: in delayed mode a drag refreshes nothing until release, when isSliderDown is false.
    if (m_realTime->isChecked() || (!dragging && m_delayed->isChecked()))
        m_refresh.request();
}

// Each bar rewrites its own label only: the other keeps its text (its "Contrasto: 0" stays
// until the contrast bar moves).
void BrightContrastDialog::updateLabelOf(QScrollBar* bar) {
    QLabel* label = bar == m_brightness ? m_brightnessLabel : m_contrastLabel;
    label->setText(
        (bar == m_brightness ? QStringLiteral("Brightness: ") : QStringLiteral("Contrast: ")) +
        QString::number(bar->value()));
    // Resizes the label to fit longer texts such as "Brightness: -100".
    label->adjustSize();
}

void BrightContrastDialog::onCheckClicked(QCheckBox* clicked, QCheckBox* other) {
    // At most one of the two boxes is ticked, but both may be clear.
    if (clicked->isChecked())
        other->setChecked(false);
    if (!m_realTime->isChecked() && !m_delayed->isChecked())
        m_preview.clear();
    else
        refreshPreview();
}

void BrightContrastDialog::refreshPreview() {
    // Covers refresh requests made before both boxes were cleared.
    if (!m_realTime->isChecked() && !m_delayed->isChecked())
        return;
    m_preview.showAdjusted([this](ImagingObject& copy) { return adjust(copy); });
}

void BrightContrastDialog::apply() {
    // Released before hiding, as in cancel.
    m_preview.release();
    hide();
    if (m_imaging)
        reportDialogStatus(adjust(*m_imaging));
    // Set whether or not the adjustment succeeded; callers read it through applied().
    m_applied = true;
    done(QDialog::Accepted);
}

void BrightContrastDialog::cancel() {
    // Only the copy was ever adjusted, so rejecting needs no restore.
    m_preview.release();
    done(QDialog::Rejected);
}

}  // namespace quarzo
