/*
 * Edits signed amounts for the RGBA or HSL adjustment and previews them on a reduced copy of the
 * working image, held by the window's own ImageView. Each row keeps a box and a bar in step with
 * m_values. Bar moves and confirmed boxes write m_values. Then refresh rewrites both controls
 * under the m_refreshing guard, applies the operation to the copy and undoes it at once, so the
 * copy is unadjusted for the next refresh. Setup must run before showing so that the copy exists;
 * apply runs the same applyTo on the working image.
 */
#include "operations/channels/AdjustRgbWindow.h"

#include "imaging/conversion/DisplayRange.h"

#include "app/WindowRegistry.h"
#include "core/Numbers.h"
#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "operations/DialogErrorBox.h"
#include "workspace/view/ImageView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quarzo {

namespace {

// Method code passed to Resize when Setup shrinks the preview copy.
constexpr int kPreviewMethod = 3;       // "Decimate": area averaging
constexpr double kPercentScale = 2.55;  // so that 255 is 100 %

const char* const kRgbCaptions[AdjustRgbWindow::kRows] = {"&Rosso:", "&Verde:", "&Blue:", "Alpha:"};
const char* const kHslCaptions[AdjustRgbWindow::kRows] = {"Hue:", "Sat:", "Lum:", "Alpha:"};

}  // namespace

AdjustRgbWindow::AdjustRgbWindow(WindowRegistry& windows)
    : Form(windows, QStringLiteral("frmAdjustRGB")) {
    // A fixed tool window without close box, minimise or maximise, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twipsSize(5175, 2460));

    m_delayed = new QCheckBox(QStringLiteral("&Differisci Preview"), this);
    m_delayed->setObjectName(QStringLiteral("chkDelayedPreview"));
    m_delayed->setGeometry(twipsRect(180, 60, 1725, 315));
    m_previewButton = new QPushButton(QStringLiteral("Preview"), this);
    m_previewButton->setObjectName(QStringLiteral("btnPreview"));
    m_previewButton->setGeometry(twipsRect(1764, 72, 816, 324));
    // Starts disabled to match the unticked delay box; the toggled connection below keeps the two
    // in step afterwards.
    m_previewButton->setEnabled(false);
    m_previewButton->setAutoDefault(false);
    connect(m_delayed, &QCheckBox::toggled, m_previewButton, &QPushButton::setEnabled);
    // A forced refresh applies the values to the copy even while the delay box is ticked.
    connect(m_previewButton, &QPushButton::clicked, this, [this] { refresh(true); });

    buildRow(0, "Red", 90, 510, 450, 1152, 504);
    buildRow(1, "Green", 120, 870, 810, 1152, 864);
    buildRow(2, "Blue", 228, 1236, 1170, 1152, 1224);
    buildRow(3, "Alpha", 120, 1575, 1512, 1140, 1572);

    m_preview = new ImageView(this, ImagingOptions::preview());
    m_preview->setObjectName(QStringLiteral("PreviewView"));
    m_preview->setGeometry(twipsRect(2640, 120, 2415, 1695));
    m_preview->setFitStyle(ImageView::FitWhole);
    m_preview->setAutoFit(true);

    m_adjustType = new QComboBox(this);
    m_adjustType->setObjectName(QStringLiteral("lstAdjustType"));
    m_adjustType->addItems({QStringLiteral("Esattamente"), QStringLiteral("Percentualmente")});
    m_adjustType->setCurrentIndex(Exactly);
    m_adjustType->move(twipsX(144), twipsY(2016));
    m_adjustType->resize(twipsX(1812), m_adjustType->sizeHint().height());
    // Switching between exact and percent amounts re-previews with the same values under a new
    // meaning: 51 is 51 exactly, or 20 % in percent.
    connect(m_adjustType, &QComboBox::currentIndexChanged, this, [this] { refresh(false); });

    m_apply = new QPushButton(QStringLiteral("&Applica"), this);
    m_apply->setObjectName(QStringLiteral("btnApply"));
    m_apply->setGeometry(twipsRect(2172, 1920, 1395, 465));
    m_apply->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this, &AdjustRgbWindow::apply);
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setGeometry(twipsRect(3648, 1920, 1395, 465));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &AdjustRgbWindow::cancel);

    // Gives the labels, created without text in buildRow, their RGBA captions and first sizes, and
    // marks them as placed.
    setHSL(false);
}

void AdjustRgbWindow::buildRow(int row, const char* name, double labelLeft, double labelTop,
                               double boxTop, double barLeft, double barTop) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("lbl") + QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->move(twipsX(labelLeft), twipsY(labelTop));
    m_labels[size_t(row)] = label;

    auto* box = new QLineEdit(QStringLiteral("0"), this);
    box->setObjectName(QStringLiteral("txt") + QLatin1String(name));
    // Four characters are enough for the widest value, "-255".
    box->setMaxLength(4);
    box->setGeometry(twipsRect(660, boxTop, 465, 285));
    // Lets eventFilter vet keystrokes and take Return and Enter before the box sees them.
    box->installEventFilter(this);
    // Covers leaving the box; Return and Enter reach confirmBox through eventFilter instead.
    connect(box, &QLineEdit::editingFinished, this, [this, row] { confirmBox(row); });
    m_boxes[size_t(row)] = box;

    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setObjectName(QStringLiteral("scr") + QLatin1String(name));
    // Same bounds as confirmBox's clamp, so the bar can show every value a box can hold.
    bar->setRange(-kLimit, kLimit);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bar->setGeometry(twipsRect(barLeft, barTop, 1425, 240));
    // Dragging and every other change of the bar.
    connect(bar, &QScrollBar::valueChanged, this, [this, row](int v) { onBarMoved(row, v); });
    m_bars[size_t(row)] = bar;
}

void AdjustRgbWindow::setHSL(bool hsl) {
    m_hsl = hsl;
    const char* const* captions = hsl ? kHslCaptions : kRgbCaptions;
    for (int row = 0; row < kRows; ++row) {
        m_labels[size_t(row)]->setText(QString::fromLatin1(captions[row]));
        // Right-aligned labels that size themselves: the right edge stays where it was.
        const int right = m_labels[size_t(row)]->geometry().right();
        m_labels[size_t(row)]->adjustSize();
        // The first call only sizes the label at its buildRow position. Later calls move it so
        // that its right edge stays where it was when the caption length changes, e.g. from
        // "&Rosso:" to "Hue:".
        if (right > 0 && m_labels[size_t(row)]->property("placed").toBool())
            m_labels[size_t(row)]->move(right - m_labels[size_t(row)]->width() + 1,
                                        m_labels[size_t(row)]->y());
        m_labels[size_t(row)]->setProperty("placed", true);
    }
    // In HSL mode applyTo ignores row 3, so its bar is locked; the box keeps the state Setup gave
    // it.
    m_bars[3]->setEnabled(!hsl);
    setWindowTitle(hsl ? QStringLiteral("Modifica HSL") : QStringLiteral("Modifica RGBA"));
}

void AdjustRgbWindow::Setup(ImagingObject& working) {
    m_working = &working;
    ImagingObject& preview = m_preview->imaging();
    m_preview->setAutoRedraw(false);
    // Drops any history left from a previous use before the copy is reloaded.
    preview.clearUndo();
    // A failed import ends Setup without resizing, refreshing or reporting anything.
    if (Status s = preview.importer().FromObject(working, QStringLiteral("no undo")); !s)
        return;
    // The reduced copy fits the view's client area whatever the image's proportions, with
    // both sides at least one pixel and never larger than the image.
    const QSize client = m_preview->contentsRect().size();
    const quarzo::Image& image = preview.image();
    if (!image.isNull() && client.width() > 0 && client.height() > 0) {
        // Example: a 240×180 client and a 960×480 image give scale min(1, 0.25, 0.375) = 0.25 and
        // a 240×120 copy; a 100×50 image keeps scale 1 and is not resized.
        const double scale = std::min({1.0, double(client.width()) / image.width(),
                                       double(client.height()) / image.height()});
        const int width = std::max(1, int(std::lround(image.width() * scale)));
        const int height = std::max(1, int(std::lround(image.height() * scale)));
        if (width != image.width() || height != image.height())
            preview.effects().Resize(width, height, kPreviewMethod, QStringLiteral("no undo"));
    }
    // One level is enough for refresh to undo its single adjustment; the clear drops the resize
    // step.
    preview.setUndoLevels(1);
    preview.clearUndo();
    // The range comes from the full working image, so the copy is displayed with the original's
    // range.
    m_preview->setDisplayRange(display::rangeOf(working.image().pixels()));

    // Without an alpha channel in the copy, the alpha box is disabled, its bar hidden and the box
    // painted in the button colour.
    const bool alpha = !preview.isEmpty() && preview.image().hasAlpha();
    m_boxes[3]->setEnabled(alpha);
    m_bars[3]->setVisible(alpha);
    QPalette palette = m_boxes[3]->palette();
    palette.setColor(QPalette::Base, alpha ? QApplication::palette().color(QPalette::Base)
                                           : QApplication::palette().color(QPalette::Button));
    m_boxes[3]->setPalette(palette);
    // Shows the copy with the values carried over from the last use, unless the preview is
    // delayed.
    refresh(false);
}

Status AdjustRgbWindow::applyTo(ImagingObject& imaging) const {
    const auto& v = m_values;
    const bool percent = m_adjustType->currentIndex() == InPercent;
    // Percent amounts are scaled so that 255 means 100: 51 becomes 20 and -127 becomes about
    // -49.8.
    const auto p = [&](int row) { return v[size_t(row)] / kPercentScale; };
    // HSL mode uses only rows 0 to 2.
    if (m_hsl)
        return percent ? imaging.channels().AdjustHSLPercent(p(0), p(1), p(2))
                       : imaging.channels().AdjustHSL(v[0], v[1], v[2]);
    return percent ? imaging.channels().AdjustRGBAPercent(p(0), p(1), p(2), p(3))
                   : imaging.channels().AdjustRGBA(v[0], v[1], v[2], v[3]);
}

void AdjustRgbWindow::refresh(bool force) {
    ImagingObject& preview = m_preview->imaging();
    // Before Setup has loaded a copy, or after apply has cleared it, nothing is drawn and the
    // controls are not rewritten either.
    if (preview.isEmpty())
        return;
    // The writes below must not start a refresh of their own.
    m_refreshing = true;
    for (int row = 0; row < kRows; ++row) {
        m_boxes[size_t(row)]->setText(QString::number(m_values[size_t(row)]));
        // setValue emits valueChanged, which calls onBarMoved; the guard makes that call return at
        // once.
        m_bars[size_t(row)]->setValue(m_values[size_t(row)]);
    }
    // When the preview is delayed and not forced, only the controls are updated.
    if (force || !m_delayed->isChecked()) {
        // Undo runs only when applyTo added a step, so an operation that records nothing does not
        // roll back further.
        const int steps = preview.undoCount();
        // A preview that fails shows the unadjusted copy; Apply reports the failure.
        const Status status = applyTo(preview);
        m_preview->redisplay();
        // The view keeps showing the adjusted picture while its image returns to the copy.
        if (status && preview.undoCount() > steps)
            preview.Undo();
    }
    m_refreshing = false;
}

void AdjustRgbWindow::onBarMoved(int row, int value) {
    // Ignores the valueChanged triggered by refresh's own setValue.
    if (m_refreshing)
        return;
    // No clamp is needed because the bar's range is already -kLimit..kLimit.
    m_values[size_t(row)] = value;
    refresh(false);
}

void AdjustRgbWindow::confirmBox(int row) {
    if (m_refreshing)
        return;
    // The leading number, bounded in floating point, then rounded half to even.
    const double typed = std::clamp(parseLeadingNumber(m_boxes[size_t(row)]->text()),
                                    double(-kLimit), double(kLimit));
    m_values[size_t(row)] = int(roundHalfEven(typed));
    // Writes back the normalised value before refresh writes it again: a typed "300" shows as 255.
    m_boxes[size_t(row)]->setText(QString::number(m_values[size_t(row)]));
    refresh(false);
}

bool AdjustRgbWindow::eventFilter(QObject* watched, QEvent* event) {
    // Finds which of the four boxes, if any, the event belongs to; its index is the row.
    const auto box = std::find(m_boxes.begin(), m_boxes.end(), watched);
    if (box != m_boxes.end() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            confirmBox(int(box - m_boxes.begin()));
            // Consuming the key means the box never processes it.
            return true;
        }
        const QString text = key->text();
        // Keys that type nothing (arrows, Tab, Delete) are not typing.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace)
            return Form::eventFilter(watched, event);
        const QChar c = text.front();
        // Digits and minus pass through; where the '-' sits is not checked here, and confirmBox's
        // parse decides.
        if (c.isDigit() || c == QLatin1Char('-'))
            return Form::eventFilter(watched, event);
        // Any other printable character beeps and is dropped.
        QApplication::beep();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void AdjustRgbWindow::keyPressEvent(QKeyEvent* event) {
    // Escape hides the window the way Annulla does, instead of getting the base handling.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    Form::keyPressEvent(event);
}

void AdjustRgbWindow::apply() {
    // Clears the copy first, so any refresh before the next Setup finds it empty and does nothing.
    m_preview->imaging().images().clear(QStringLiteral("no undo"));
    windows().hide(*this);
    // Without a Setup there is no working image to change.
    if (!m_working)
        return;
    // The working image gets the same operation and values as the last preview.
    if (Status s = applyTo(*m_working); !s)
        showDialogError(s.error());
}

void AdjustRgbWindow::cancel() {
    // Only hides; the preview never touched the working image, so there is nothing to restore.
    windows().hide(*this);
}

}  // namespace quarzo
