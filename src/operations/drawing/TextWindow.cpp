/*
 * Builds the modal text dialog and ties it to the view's repaint. Every edit calls preview, which
 * only schedules a repaint; the view's paintedWithPainter signal then calls Draw, which reads all
 * boxes through read, gives the usable values to the working image's drawing and paints the text
 * over the view in image coordinates. read hands the parsing to readTextSettings and marks each
 * faulty box with a dynamic property and a pink style. accept reads once more, then either reports
 * the first fault and stays open, or writes the text into the image through the drawing and
 * closes. The width and height boxes are writable only in multi-line mode.
 */
#include "operations/drawing/TextWindow.h"

#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "platform/Prompts.h"
#include "records/RecordCardWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace quarzo {

namespace {

// The property records each box's marked state, so read restyles a box only when that state flips
// rather than at every repaint.
const char* const kFaultyProperty = "faulty";
const QString kFaultyStyle = QStringLiteral("background-color: #ffc0c0;");
// Read-only width and height boxes get this style so they look locked; read puts it back when a
// locked box stops being faulty.
const QString kLockedStyle = QStringLiteral("background-color: palette(button);");

QLabel* addLabel(QWidget* parent, const QString& text, double left, double top) {
    auto* label = new QLabel(text, parent);
    // Every label has the same size; only its corner differs.
    label->setGeometry(twipsRect(left, top, 900, 285));
    return label;
}

template <typename Control>
Control* place(Control* control, const char* name, const QRect& geometry) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

QLineEdit* addNumberBox(QWidget* parent, const char* name, const QString& text, double left,
                        double top, double width) {
    auto* box = place(new QLineEdit(text, parent), name, twipsRect(left, top, width, 315));
    return box;
}

}  // namespace

TextWindow::TextWindow(WorkspaceWindow& workspace)
    : QDialog(&workspace, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_workspace(workspace) {
    setObjectName(QStringLiteral("frmText"));
    setWindowTitle(QStringLiteral("Testo"));
    setFixedSize(twipsSize(4680, 5625));
    setWindowIcon(workspace.recordCard().windowIcon());
    buildControls();
    // The connection exists before the first repaint request below, so the preview appears as soon
    // as the window is built.
    connect(&workspace.view(), &ImageView::paintedWithPainter, this, &TextWindow::Draw);
    preview();
}

TextWindow::~TextWindow() = default;

void TextWindow::buildControls() {
    m_single = place(new QLineEdit(QStringLiteral("Quarzo"), this), "txtSingle",
                     twipsRect(120, 120, 4440, 315));
    m_multi = place(new QPlainTextEdit(this), "txtMulti", twipsRect(120, 120, 4440, 1095));
    m_multi->setPlainText(QStringLiteral("Quarzo\n\nSoftware italiano per cefalometria"));
    m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both text controls occupy the same rectangle; setMultiline shows one and hides the other,
    // and read takes the text only from the control of the current mode.
    m_multi->hide();
    m_multiline = place(new QCheckBox(QStringLiteral("Multiline"), this), "chkMultiline",
                        twipsRect(120, 1300, 2000, 285));

    addLabel(this, QStringLiteral("Font:"), 120, 1720);
    m_fonts = place(new QComboBox(this), "lstFonts", twipsRect(1020, 1680, 3540, 315));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    m_fonts->addItems(families);
    const int times = m_fonts->findText(QStringLiteral("Times New Roman"));
    // Falls back to the first family in the sorted list when that font is not installed.
    m_fonts->setCurrentIndex(times >= 0 ? times : 0);

    addLabel(this, QStringLiteral("Spessore:"), 120, 2120);
    m_weight = place(new QComboBox(this), "lstWeight", twipsRect(1020, 2080, 1800, 315));
    m_weight->addItems({QStringLiteral("0 - "), QStringLiteral("1 - Sottile"),
                        QStringLiteral("2 - Extra Light"), QStringLiteral("3 - Light"),
                        QStringLiteral("4 - Normale"), QStringLiteral("5 - Medium"),
                        QStringLiteral("6 - SemiBold"), QStringLiteral("7 - Bold"),
                        QStringLiteral("8 - ExtraBold"), QStringLiteral("9 - Heavy")});
    m_weight->setCurrentIndex(0);
    addLabel(this, QStringLiteral("Dimens.:"), 2940, 2120);
    m_size = place(new QComboBox(this), "lstFontSize", twipsRect(3720, 2080, 840, 315));
    m_size->setEditable(true);
    // NoInsert keeps typed sizes out of the list.
    m_size->setInsertPolicy(QComboBox::NoInsert);
    for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                             "28", "36", "48", "72"})
        m_size->addItem(QString::fromLatin1(size));
    // With no entry selected, the edit text alone holds the size; currentText returns it for an
    // editable box, so a typed "12,5" reaches parseFontSize as it is.
    m_size->setCurrentIndex(-1);
    m_size->setEditText(QStringLiteral("12"));

    m_italic = place(new QCheckBox(QStringLiteral("Italic"), this), "chkItalic",
                     twipsRect(120, 2520, 1400, 285));
    m_underline = place(new QCheckBox(QStringLiteral("Underline"), this), "chkUnderline",
                        twipsRect(1560, 2520, 1400, 285));
    m_strikeThru = place(new QCheckBox(QStringLiteral("StrikeThru"), this), "chkStrikeThru",
                         twipsRect(3000, 2520, 1560, 285));
    // Each caption in its own style.
    QFont italic = m_italic->font();
    italic.setItalic(true);
    m_italic->setFont(italic);
    QFont underline = m_underline->font();
    underline.setUnderline(true);
    m_underline->setFont(underline);
    QFont strike = m_strikeThru->font();
    strike.setStrikeOut(true);
    m_strikeThru->setFont(strike);

    addLabel(this, QStringLiteral("Allinea.:"), 120, 2920);
    m_align = place(new QComboBox(this), "lstAlign", twipsRect(1020, 2880, 1800, 315));
    m_align->addItems({QStringLiteral("Sinistra"), QStringLiteral("Centro"),
                       QStringLiteral("Destra"), QStringLiteral("Justified")});
    m_align->setCurrentIndex(0);

    addLabel(this, QStringLiteral("Antialias:"), 120, 3360);
    m_antialias = addNumberBox(this, "txtAntialias", QStringLiteral("1"), 1020, 3320, 600);
    addLabel(this, QStringLiteral("Alpha:"), 1740, 3360);
    m_alpha = addNumberBox(this, "txtAlpha", QStringLiteral("255"), 2400, 3320, 600);
    addLabel(this, QStringLiteral("Color:"), 3120, 3360);
    m_colorButton = place(new QPushButton(this), "cmdColor", twipsRect(3720, 3320, 840, 315));
    showColor();

    addLabel(this, QStringLiteral("X:"), 120, 3800);
    m_x = addNumberBox(this, "txtX", QStringLiteral("0"), 420, 3760, 660);
    addLabel(this, QStringLiteral("Y:"), 1200, 3800);
    m_y = addNumberBox(this, "txtY", QStringLiteral("0"), 1500, 3760, 660);
    addLabel(this, QStringLiteral("W:"), 2280, 3800);
    m_w = addNumberBox(this, "txtW", QStringLiteral("100"), 2580, 3760, 660);
    addLabel(this, QStringLiteral("H:"), 3360, 3800);
    m_h = addNumberBox(this, "txtH", QStringLiteral("0"), 3660, 3760, 660);

    auto* ok = place(new QPushButton(QStringLiteral("OK"), this), "cmdOK",
                     twipsRect(120, 4560, 1380, 420));
    auto* previewButton = place(new QPushButton(QStringLiteral("Preview"), this), "Preview",
                                twipsRect(1650, 4560, 1380, 420));
    auto* cancel = place(new QPushButton(QStringLiteral("Cancella"), this), "cmdCancel",
                         twipsRect(3180, 4560, 1380, 420));
    // As the default button, OK is pressed by Enter in a line box.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TextWindow::accept);
    connect(previewButton, &QPushButton::clicked, this, &TextWindow::preview);
    connect(cancel, &QPushButton::clicked, this, &TextWindow::reject);  // Esc too
    connect(m_colorButton, &QPushButton::clicked, this, &TextWindow::chooseColor);
    connect(m_multiline, &QCheckBox::toggled, this, &TextWindow::setMultiline);

    // At load: single-line, the box size locked, the alignment list enabled.
    for (QLineEdit* box : {m_w, m_h}) {
        box->setReadOnly(true);
        box->setStyleSheet(kLockedStyle);
    }

    // The preview follows every change.
    for (QLineEdit* box : {m_single, m_antialias, m_alpha, m_x, m_y, m_w, m_h})
        connect(box, &QLineEdit::textChanged, this, &TextWindow::preview);
    connect(m_multi, &QPlainTextEdit::textChanged, this, &TextWindow::preview);
    connect(m_size, &QComboBox::editTextChanged, this, &TextWindow::preview);
    // The lists signal on a change of index, while the size box signals on its edit text, so
    // typing a size previews too.
    for (QComboBox* list : {m_fonts, m_weight, m_align})
        connect(list, &QComboBox::currentIndexChanged, this, &TextWindow::preview);
    for (QCheckBox* check : {m_italic, m_underline, m_strikeThru})
        connect(check, &QCheckBox::toggled, this, &TextWindow::preview);
}

void TextWindow::setMultiline(bool on) {
    m_multi->setVisible(on);
    m_single->setVisible(!on);
    m_align->setEnabled(on);
    for (QLineEdit* box : {m_w, m_h}) {
        // Only multi-line text is drawn inside a box, so its width and height can be edited only
        // in that mode.
        box->setReadOnly(!on);
        box->setStyleSheet(on ? QString() : kLockedStyle);
    }
    preview();
}

void TextWindow::showColor() {
    m_colorButton->setStyleSheet(QStringLiteral("background-color: %1;").arg(m_color.name()));
}

void TextWindow::chooseColor() {
    if (const std::optional<QColor> chosen = prompts().chooseColor(m_color)) {
        // Only red, green and blue are kept; the opacity always comes from the Alpha box.
        m_color = QColor(chosen->red(), chosen->green(), chosen->blue());
        showColor();
        preview();
    }
}

void TextWindow::preview() {
    // The drawing happens later, in Draw, when the view repaints.
    m_workspace.view().viewport()->update();
}

QLineEdit* TextWindow::boxOf(TextField field) const {
    switch (field) {
        case TextField::FontSize:
            return m_size->lineEdit();
        case TextField::Alpha:
            return m_alpha;
        case TextField::Antialias:
            return m_antialias;
        case TextField::X:
            return m_x;
        case TextField::Y:
            return m_y;
        case TextField::Width:
            return m_w;
        case TextField::Height:
            return m_h;
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

QList<TextFault> TextWindow::read(TextSettings& settings) {
    settings.color = m_color;
    settings.multiline = m_multiline->isChecked();
    settings.text = settings.multiline ? m_multi->toPlainText() : m_single->text();
    // The index is clamped to the four alignments; an empty list gives -1, which becomes 0.
    settings.align = TextAlign(qBound(0, m_align->currentIndex(), 3));
    TypedTextSettings typed;
    typed.fontName = m_fonts->currentText();
    typed.fontSize = m_size->currentText();
    // No selection, index -1, becomes weight 0.
    typed.weight = qMax(0, m_weight->currentIndex());
    typed.italic = m_italic->isChecked();
    typed.underline = m_underline->isChecked();
    typed.strikethrough = m_strikeThru->isChecked();
    typed.alpha = m_alpha->text();
    typed.antialias = m_antialias->text();
    typed.x = m_x->text();
    typed.y = m_y->text();
    typed.width = m_w->text();
    typed.height = m_h->text();
    const QList<TextFault> faults = readTextSettings(typed, settings);

    QList<QWidget*> faulty;
    for (const TextFault& fault : faults)
        faulty << boxOf(fault.field);
    // Only the seven number boxes can be marked; fields without faults clear their mark here.
    for (QLineEdit* box : {m_size->lineEdit(), m_alpha, m_antialias, m_x, m_y, m_w, m_h}) {
        const bool wrong = faulty.contains(box);
        if (box->property(kFaultyProperty).toBool() == wrong)
            continue;
        box->setProperty(kFaultyProperty, wrong);
        const bool locked = box->isReadOnly();
        // A box that is no longer faulty returns to the locked style when it is read-only,
        // otherwise to the default style.
        box->setStyleSheet(wrong ? kFaultyStyle : locked ? kLockedStyle : QString());
    }
    m_faulty = faulty;
    return faults;
}

bool TextWindow::isMarkedFaulty(const QWidget* box) const {
    return box && box->property(kFaultyProperty).toBool();
}

void TextWindow::applyToDrawing(const TextSettings& settings) {
    // Only font, colour, alpha and antialias go to the drawing; position, box and alignment are
    // passed with the draw call in accept.
    quarzo::Draw& draw = m_workspace.view().imaging().draw();
    draw.font() = settings.font;
    draw.settings().color = settings.color;
    draw.settings().alpha = settings.alpha;
    draw.settings().antialias = settings.antialias;
}

void TextWindow::Draw(QPainter& painter) {
    ImageView& view = m_workspace.view();
    // With no image there is nothing to preview over, and the drawing is left untouched.
    if (view.isEmpty())
        return;
    TextSettings settings;
    const QList<TextFault> faults = read(settings);
    // What reads well goes to the drawing; the rest keeps its last value.
    const quarzo::Draw& draw = view.imaging().draw();
    TextSettings shown = settings;
    // For example, a typed font size of "0" is a fault, so the preview uses the drawing's current
    // size instead of the default of a fresh TextSettings.
    for (const TextFault& fault : faults) {
        switch (fault.field) {
            case TextField::FontSize:
                shown.font.size = draw.font().size;
                break;
            case TextField::Alpha:
                shown.alpha = draw.settings().alpha;
                break;
            case TextField::Antialias:
                shown.antialias = draw.settings().antialias;
                break;
            default:
                break;
        }
    }
    applyToDrawing(shown);
    // Without a usable position or box width the text cannot be placed, so nothing is painted,
    // although the usable font settings have already reached the drawing; a faulty height does not
    // stop the preview, which fits the height itself.
    const bool placed = std::none_of(faults.begin(), faults.end(), [](const TextFault& f) {
        return f.field == TextField::X || f.field == TextField::Y || f.field == TextField::Width;
    });
    if (!placed)
        return;

    const bool antialias = shown.antialias != 0;
    const QFont font = shown.font.toQFont(antialias);
    painter.save();
    // Combined with the view's own transform, so position and font size are in image pixels and
    // scale with the zoom.
    painter.setTransform(view.imageToViewTransform(), true);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    QColor color = shown.color;
    // The colour's own alpha is replaced by the Alpha box's value.
    color.setAlpha(shown.alpha);
    painter.setPen(color);
    int width = shown.width;
    int height = 0;
    if (shown.multiline) {
        const QRectF box = textlayout::fittedBox(
            font, shown.text, QRectF(shown.position, QSizeF(width, 0)), shown.align);
        textlayout::paintBox(painter, font, shown.text, box, shown.align);
        // The fitted box is what gets painted, and its size, truncated to whole pixels, is written
        // back below: a width of 100 with text measuring 57.8 high gives W 100 and H 57.
        width = int(box.width());
        height = int(box.height());
    } else {
        // A single line keeps the typed width, and its height is written back as 0.
        textlayout::paintLine(painter, font, shown.text, QPointF(shown.position));
    }
    painter.restore();
    // The size used, back into the boxes (not a change of the user's).
    for (auto [box, value] : {std::pair{m_w, width}, std::pair{m_h, height}}) {
        if (box->text() != QString::number(value)) {
            // Blocking the box's signals keeps textChanged from calling preview, which would
            // request another repaint from inside this one.
            const QSignalBlocker quiet(box);
            box->setText(QString::number(value));
        }
    }
}

void TextWindow::accept() {
    ImageView& view = m_workspace.view();
    TextSettings settings;
    // Since the fields are checked in order, only the first fault is reported, and the window
    // stays open so it can be corrected.
    if (const QList<TextFault> faults = read(settings); !faults.isEmpty()) {
        WorkspaceWindow::RaiseError(faults.first().error);
        return;
    }
    applyToDrawing(settings);
    quarzo::Draw& draw = view.imaging().draw();
    const Status drawn =
        settings.multiline
            ? draw.textBox(QRectF(settings.position, QSizeF(settings.width, settings.height)),
                           settings.text, settings.align)
            : draw.text(QPointF(settings.position), settings.text);
    if (!drawn) {
        WorkspaceWindow::RaiseError(drawn.error());
        return;
    }
    // The dialog closes only after the text was drawn; a drawing error keeps it open.
    QDialog::accept();
}

}  // namespace quarzo
