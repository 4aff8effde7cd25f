/*
 * Builds the parameter dialog one row at a time. Each AddControl stacks a label and an input under
 * the previous row and then regrows the fixed height, moving the OK/Cancel panel to the bottom.
 * While a row is being built, m_building keeps the defaults from raising ControlChanged.
 * Afterwards, user edits and the colour picker raise it through raiseChanged. Callers read inputs
 * and values by row number, and a row of another type yields null or a neutral value.
 */
#include "operations/ParameterDialog.h"

#include "core/Colors.h"
#include "core/Twips.h"
#include "platform/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace quarzo {

namespace {

// Layout measures in twips, converted with twipsX and twipsY.
constexpr double kWidth = 5415;
constexpr double kLabelLeft = 120, kLabelTop = 360;
constexpr double kInputLeft = 2100;
constexpr double kRowGap = 190;
constexpr double kBottomHeight = 735;

struct Template {
    double top, width, height;
};

// Design place of row 0's input for each control type.
Template inputTemplate(int type) {
    switch (type) {
        case ParameterDialog::ColorButton:
            return {300, 855, 315};
        case ParameterDialog::List:
            return {360, 3015, 315};
        case ParameterDialog::Check:
            return {360, 2955, 255};
        case ParameterDialog::Option:
            return {360, 3075, 255};
        // Text rows and any unlisted type use this place.
        default:
            return {300, 3075, 315};
    }
}

const char* arrayName(int type) {
    switch (type) {
        case ParameterDialog::ColorButton:
            return "cmdColor";
        case ParameterDialog::List:
            return "cmbCombo";
        case ParameterDialog::Check:
            return "chkCheck";
        case ParameterDialog::Option:
            return "optOption";
        default:
            return "txtText";
    }
}

// Names follow the pattern "name(k)", for example "txtText(0)".
QString elementName(const char* array, int k) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(k);
}

}  // namespace

ParameterDialog::ParameterDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/quarzo/scheda.png")));
    setFixedWidth(twipsX(kWidth));

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("picBottom"));
    auto* ok = new QPushButton(QStringLiteral("OK"), m_bottom);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twipsRect(540, 240, 1335, 375));
    // OK is the default button, so Enter accepts. Cancel is not auto-default, so focusing it does
    // not take that role.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Annulla"), m_bottom);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setGeometry(twipsRect(3240, 240, 1335, 375));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ParameterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ParameterDialog::reject);

    // Until a row is added the client area holds the bottom panel only.
    setFixedHeight(twipsY(kBottomHeight));
    // The panel is laid out at the current width, which setFixedWidth has already set.
    m_bottom->setGeometry(0, 0, width(), twipsY(kBottomHeight));
}

ParameterDialog::~ParameterDialog() = default;

void ParameterDialog::AddControl(const QString& caption, const QVariant& defaultValue,
                                 int controlType) {
    const int k = rowCount();
    // Any type outside Text..Option is built as a Text row.
    const int type = controlType >= Text && controlType <= Option ? controlType : Text;
    // Set before any input exists, so setting its default value cannot emit ControlChanged.
    m_building = true;

    auto* label = new QLabel(this);
    label->setObjectName(elementName("lblLabel", k));
    int labelTop = twipsY(kLabelTop);
    if (k > 0) {
        const QLabel* previous = m_rows.back().label;
        // Each later label goes 190 twips below the bottom of the previous label, whatever height
        // the previous input has.
        labelTop = previous->y() + previous->height() + twipsY(kRowGap);
    }
    label->move(twipsX(kLabelLeft), labelTop);
    // Check and option rows show their caption on the input itself. Their label still gets a size,
    // because the next row and the dialog height are measured from it.
    if (type == Text || type == ColorButton || type == List) {
        label->setText(caption);
        label->adjustSize();
        label->show();
    } else {
        // The label keeps its place in the column but stays hidden.
        label->setText(QStringLiteral("Label"));
        label->adjustSize();
        label->hide();
    }

    QWidget* input = createInput(k, type, caption, defaultValue);
    const Template place = inputTemplate(type);
    // Row 0 uses the template's own top; later rows align the input's top with their label's top.
    const int inputTop = k == 0 ? twipsY(place.top) : labelTop;
    input->setGeometry(twipsX(kInputLeft), inputTop, twipsX(place.width), twipsY(place.height));
    input->show();
    m_rows.append(Row{label, input, type});

    // The client area ends 190 twips below the last label, plus the bottom panel.
    const int clientHeight = label->y() + label->height() + twipsY(kRowGap) + twipsY(kBottomHeight);
    setFixedHeight(clientHeight);
    // The bottom panel is moved to the new foot of the client area each time a row is added.
    m_bottom->setGeometry(0, clientHeight - twipsY(kBottomHeight), width(), twipsY(kBottomHeight));
    m_building = false;
}

QWidget* ParameterDialog::createInput(int k, int type, const QString& caption,
                                      const QVariant& defaultValue) {
    const QString name = elementName(arrayName(type), k);
    switch (type) {
        case ColorButton: {
            auto* button = new QPushButton(this);
            button->setObjectName(name);
            button->setAutoDefault(false);
            // The default value is read as a packed colour number.
            setButtonColor(button, colorFromBgr(defaultValue.toUInt()));
            connect(button, &QPushButton::clicked, this,
                    [this, button, k] { chooseColor(button, k); });
            return button;
        }
        case List: {
            auto* list = new QComboBox(this);
            list->setObjectName(name);
            list->setEditable(false);
            // Filling the list chooses nothing: the entry Qt picks on insertion is undone
            // without a change being reported; the caller chooses after filling.
            connect(list->model(), &QAbstractItemModel::rowsAboutToBeInserted, list,
                    [list] { list->setProperty("filling", true); });
            // Once a user or caller has chosen an entry, the property "chosen" stays true, and
            // later insertions keep the current entry.
            connect(list->model(), &QAbstractItemModel::rowsInserted, list, [list] {
                list->setProperty("filling", false);
                if (list->property("chosen").toBool())
                    return;
                const QSignalBlocker quiet(list);
                list->setCurrentIndex(-1);
            });
            // Index changes during an insertion are ignored. A real choice of index 0 or more
            // marks the list as chosen; setting -1 still reports a change but leaves it unmarked.
            connect(list, &QComboBox::currentIndexChanged, this, [this, list, k](int index) {
                if (list->property("filling").toBool())
                    return;
                if (index >= 0)
                    list->setProperty("chosen", true);
                raiseChanged(list, k);
            });
            return list;
        }
        case Check: {
            auto* check = new QCheckBox(caption, this);
            check->setObjectName(name);
            check->setChecked(defaultValue.toBool());
            // clicked is emitted only by user interaction, not by setChecked, so the default never
            // reaches ControlChanged.
            connect(check, &QCheckBox::clicked, this, [this, check, k] { raiseChanged(check, k); });
            return check;
        }
        // Option rows raise no change signal. All of them share the dialog as parent, so checking
        // one unchecks the others.
        case Option: {
            auto* option = new QRadioButton(caption, this);
            option->setObjectName(name);
            option->setAutoExclusive(true);
            option->setChecked(defaultValue.toBool());
            return option;
        }
        default: {
            auto* text = new QLineEdit(this);
            text->setObjectName(name);
            text->setText(defaultValue.toString());
            // textChanged also fires for text set by code, so edits made by a dialog rule are
            // reported too once building is over.
            connect(text, &QLineEdit::textChanged, this,
                    [this, text, k] { raiseChanged(text, k); });
            return text;
        }
    }
}

void ParameterDialog::setButtonColor(QPushButton* button, const QColor& color) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
    button->setFlat(true);
    // The property "color" holds the colour that color() and chooseColor read back.
    button->setProperty("color", color);
    button->update();
}

void ParameterDialog::chooseColor(QPushButton* button, int k) {
    const std::optional<QColor> chosen =
        prompts().chooseColor(button->property("color").value<QColor>());
    if (!chosen)
        return;  // cancelled: the colour stays and nothing is reported
    setButtonColor(button, *chosen);
    raiseChanged(button, k);
}

// The only path to ControlChanged, so the check on m_building covers every input type.
void ParameterDialog::raiseChanged(QWidget* control, int index) {
    if (!m_building)
        Q_EMIT ControlChanged(control, index);
}

template <typename W>
W* ParameterDialog::input(int k, int type) const {
    // Out-of-range rows and rows of another type both give null, which makes the cast below safe
    // for its type.
    if (k < 0 || k >= rowCount() || m_rows[k].type != type)
        return nullptr;
    return static_cast<W*>(m_rows[k].input);
}

QLabel* ParameterDialog::lblLabel(int k) const {
    return k >= 0 && k < rowCount() ? m_rows[k].label : nullptr;
}
QLineEdit* ParameterDialog::txtText(int k) const {
    return input<QLineEdit>(k, Text);
}
QPushButton* ParameterDialog::cmdColor(int k) const {
    return input<QPushButton>(k, ColorButton);
}
QComboBox* ParameterDialog::cmbCombo(int k) const {
    return input<QComboBox>(k, List);
}
QCheckBox* ParameterDialog::chkCheck(int k) const {
    return input<QCheckBox>(k, Check);
}
QRadioButton* ParameterDialog::optOption(int k) const {
    return input<QRadioButton>(k, Option);
}

QString ParameterDialog::text(int k) const {
    const QLineEdit* box = txtText(k);
    return box ? box->text() : QString();
}

QColor ParameterDialog::color(int k) const {
    const QPushButton* button = cmdColor(k);
    // A missing or non-colour row reads as black.
    return button ? button->property("color").value<QColor>() : QColor(Qt::black);
}

int ParameterDialog::listIndex(int k) const {
    const QComboBox* list = cmbCombo(k);
    return list ? list->currentIndex() : -1;
}

int ParameterDialog::checkValue(int k) const {
    const QCheckBox* check = chkCheck(k);
    return check && check->isChecked() ? 1 : 0;
}

bool ParameterDialog::optionValue(int k) const {
    const QRadioButton* option = optOption(k);
    return option && option->isChecked();
}

void ParameterDialog::showModal() {
    if (parentWidget()) {
        // Centred on the owner.
        const QRect owner = parentWidget()->window()->frameGeometry();
        // The dialog's centre is placed on the centre of the owner window's frame, using the
        // dialog's current size.
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    exec();
}

// Leaves m_cancelled as it is, false unless an earlier reject set it.
void ParameterDialog::accept() {
    QDialog::accept();
}

void ParameterDialog::reject() {
    m_cancelled = true;
    QDialog::reject();
}

void ParameterDialog::closeEvent(QCloseEvent* event) {
    // The close box cancels and hides; the dialog stays loaded for its caller to read.
    event->ignore();
    // reject hides the dialog and sets m_cancelled, so the close box counts as Cancel.
    reject();
}

}  // namespace quarzo
