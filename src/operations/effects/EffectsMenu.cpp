/*
 * Fills the effects menu with entries that run effects on the view's working image. Entries
 * without parameters (the two flips and the numbered Drop Shadow and Punteggiato presets) go
 * through applyNow. The others go through runDialog, where a rows callback adds the
 * ParameterDialog's controls and an apply callback reads them back by row index and calls the
 * effect. Both paths skip an empty image and report a failed Status with RaiseError; resize is
 * handed to the workspace's resize command. Each rows lambda's order of controls must match the
 * row indexes its apply lambda reads.
 */
#include "operations/effects/EffectsMenu.h"

#include "core/Colors.h"
#include "core/Numbers.h"
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"
#include "operations/ParameterDialog.h"
#include "operations/ResizeCommand.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QMenu>

namespace quarzo {

namespace {

// The frame of "Aggiungi Bordo" in its colour and opacity. An image with alpha keeps the opacity
// as the frame's alpha; an image without (every radiograph, most photographs) has nothing under
// its new frame, so the colour is laid over white, the paper it is printed on, by its opacity:
// black at 128 gives a middle gray, at 255 black, at 0 white.
quarzo::Color borderFill(const ImagingObject& imaging, quint32 packed, quint8 opacity) {
    const quarzo::Color colour = imaging.support().Color(packed, opacity);
    // An image with alpha, or a fully opaque border, uses the colour from Support unchanged.
    if (imaging.image().hasAlpha() || opacity == 255)
        return colour;
    const auto overWhite = [opacity](int channel) {
        // Adding 127 rounds the division to the nearest value: channel 0 at opacity 128 gives (0 +
        // 255 × 127 + 127) / 255 = 127, while a channel of 255 stays 255 at any opacity.
        return (channel * opacity + 255 * (255 - opacity) + 127) / 255;
    };
    // The blended colour is fully opaque.
    return quarzo::Color{overWhite(colour.red), overWhite(colour.green), overWhite(colour.blue),
                         255, -1};
}

// A menu entry with its object name.
QAction* entry(QMenu& menu, const char* name, const QString& caption) {
    // The object name lets the entry be found by name.
    QAction* action = menu.addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

constexpr quint32 kBlack = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr int kRotateMode = 0;

// The typed number of a text row as a double (0 when it does not begin with a number).
double number(const ParameterDialog& dialog, int row) {
    return parseLeadingNumber(dialog.text(row));
}

quint32 packedColour(const ParameterDialog& dialog, int row) {
    // The dialog's colour is packed in BGR order, the form Support::Color takes.
    return bgrFromColor(dialog.color(row));
}

struct DropShadowPreset {
    int offsetX;
    int offsetY;
    std::optional<Color> colour;
    double blurLevel;
    bool enlarge;
};

struct StipplePreset {
    int size;
    int filter;
    bool filterFirst;
};

}  // namespace

EffectsMenu::EffectsMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace) {
    buildFlip(menu);
    connect(entry(menu, "mnuResize", QStringLiteral("&Resize")), &QAction::triggered, this,
            [this] { resize(); });
    connect(entry(menu, "mnuRuota", QStringLiteral("R&uota")), &QAction::triggered, this,
            [this] { rotate(); });
    connect(entry(menu, "mnuReplaceColor", QStringLiteral("Sostituisci un Colore...")),
            &QAction::triggered, this, [this] { replaceColor(); });
    menu.addSeparator();
    connect(entry(menu, "mnuAddBorder", QStringLiteral("&Aggiungi Bordo")), &QAction::triggered,
            this, [this] { addBorder(); });
    connect(entry(menu, "mnuBevel", QStringLiteral("Smussatura")), &QAction::triggered, this,
            [this] { bevel(); });
    connect(entry(menu, "mnuCrackle", QStringLiteral("Crepitio")), &QAction::triggered, this,
            [this] { crackle(); });
    buildDropShadow(menu);
    connect(entry(menu, "mnuMotionBlur", QStringLiteral("Movimento Confuso")), &QAction::triggered,
            this, [this] { motionBlur(); });
    buildStipple(menu);
}

void EffectsMenu::buildFlip(QMenu& menu) {
    QMenu* flip = menu.addMenu(QStringLiteral("&Flip"));
    // Each flip entry captures its own direction: 0 for Orizzontale, 1 for Verticale.
    const auto add = [&](const char* name, const QString& caption, int direction) {
        connect(entry(*flip, name, caption), &QAction::triggered, this, [this, direction] {
            applyNow(
                [direction](ImagingObject& imaging) { return imaging.effects().flip(direction); });
        });
    };
    add("mnuFlipHorizontal", QStringLiteral("&Orizzontale"), 0);
    add("mnuFlipVertical", QStringLiteral("&Verticale"), 1);
}

void EffectsMenu::buildDropShadow(QMenu& menu) {
    QMenu* shadow = menu.addMenu(QStringLiteral("Drop Shadow"));
    // A default Support builds only the preset colours; the effect itself runs on the image's own
    // objects.
    const Support support;
    // The first three presets give no shadow colour, so DropShadow receives std::nullopt for them.
    const DropShadowPreset presets[] = {
        {10, 10, std::nullopt, 255, true},
        {10, 10, std::nullopt, 63, true},
        {3, 3, std::nullopt, 255, false},
        {20, 30, support.Color(packBgr(255, 255, 0), 127), 255, true},
        {-10, 10, support.ColorRGB(255, 128, 192, 127), 255, true},
    };
    // Names and captions are numbered from 1 in array order, so the first preset becomes
    // "mnuDropShadow1" with the caption "Esempio 1".
    int number = 1;
    for (const DropShadowPreset& preset : presets) {
        const QByteArray name = "mnuDropShadow" + QByteArray::number(number);
        connect(entry(*shadow, name.constData(), QStringLiteral("Esempio %1").arg(number++)),
                &QAction::triggered, this, [this, preset] {
                    applyNow([&preset](ImagingObject& imaging) {
                        return imaging.effects().DropShadow(preset.offsetX, preset.offsetY,
                                                            preset.colour, preset.blurLevel,
                                                            preset.enlarge);
                    });
                });
    }
}

void EffectsMenu::buildStipple(QMenu& menu) {
    QMenu* stipple = menu.addMenu(QStringLiteral("Punteggiato"));
    constexpr StipplePreset presets[] = {
        {50, 0, true}, {100, 3, true}, {75, 4, true}, {20, 1, false}};
    int number = 1;
    for (const StipplePreset& preset : presets) {
        const QByteArray name = "mnuStipple" + QByteArray::number(number);
        connect(entry(*stipple, name.constData(), QStringLiteral("Esempio %1").arg(number++)),
                &QAction::triggered, this, [this, preset] {
                    applyNow([&preset](ImagingObject& imaging) {
                        return imaging.effects().stipple(preset.size, preset.filter,
                                                         preset.filterFirst);
                    });
                });
    }
}

void EffectsMenu::applyNow(const std::function<Status(ImagingObject&)>& operation) {
    ImagingObject& imaging = m_workspace.view().imaging();
    // Nothing is applied to an empty image, and no error is raised.
    if (imaging.isEmpty())
        return;
    if (Status s = operation(imaging); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void EffectsMenu::runDialog(const QString& caption, const Rows& rows, const Apply& apply) {
    ImagingObject& imaging = m_workspace.view().imaging();
    // An empty image gets no dialog at all.
    if (imaging.isEmpty())
        return;
    std::unique_ptr<ParameterDialog> dialog = m_workspace.newParameterDialog(caption);
    rows(*dialog);
    dialog->showModal();
    // On cancel no effect runs; in both cases the dialog is destroyed on return by its unique_ptr.
    if (dialog->Cancelled())
        return;
    const Status status = apply(*dialog, imaging);
    if (!status)
        WorkspaceWindow::RaiseError(status.error());
}

void EffectsMenu::rotate() {
    runDialog(
        QStringLiteral("Ruota"),
        [](ParameterDialog& d) {
            d.AddControl(QStringLiteral("Angolo:"), 90, ParameterDialog::Text);
            d.AddControl(QStringLiteral("Colore di Background :"), kBlack,
                         ParameterDialog::ColorButton);
        },
        [](ParameterDialog& d, ImagingObject& imaging) {
            // Row 1's colour is made fully opaque as the background; row 0, the angle, passes as a
            // double.
            const Color background = imaging.support().Color(packedColour(d, 1), 255);
            return imaging.effects().rotate(number(d, 0), background, kRotateMode);
        });
}

void EffectsMenu::replaceColor() {
    runDialog(
        QStringLiteral("Sostituisci un Colore"),
        [](ParameterDialog& d) {
            d.AddControl(QStringLiteral("Colore Precedente:"), kWhite,
                         ParameterDialog::ColorButton);
            d.AddControl(QStringLiteral("Nuovo Colore:"), kWhite, ParameterDialog::ColorButton);
            d.AddControl(QStringLiteral("Toleranza [0..100]:"), QStringLiteral("1"),
                         ParameterDialog::Text);
            d.AddControl(QString::fromUtf8("Opacità [0..255]:"), QStringLiteral("255"),
                         ParameterDialog::Text);
        },
        [](ParameterDialog& d, ImagingObject& imaging) {
            const Support& support = imaging.support();
            // Both colours are fully opaque; the tolerance in row 2 passes as a double, and row 3
            // passes only as whether its number is non-zero.
            return imaging.effects().replaceColor(support.Color(packedColour(d, 0), 255),
                                                  support.Color(packedColour(d, 1), 255),
                                                  number(d, 2), number(d, 3) != 0);
        });
}

void EffectsMenu::addBorder() {
    runDialog(
        QStringLiteral("Aggiungi Bordo"),
        [](ParameterDialog& d) {
            d.AddControl(QStringLiteral("Spessore Bordo"), 10, ParameterDialog::Text);
            d.AddControl(QStringLiteral("Colore"), kBlack, ParameterDialog::ColorButton);
            d.AddControl(QString::fromUtf8("Opacità"), 255, ParameterDialog::Text);
        },
        [](ParameterDialog& d, ImagingObject& imaging) -> Status {
            const double thickness = number(d, 0);
            // The negated form rejects a NaN thickness as well as a negative one.
            if (!(thickness >= 0))
                return imagingError(imaging_errors::kInvalidValue,
                                    QStringLiteral("The border thickness must not be negative"),
                                    QStringLiteral("Effects.CanvasResize"));
            // The opacity is checked before any size, so a bad opacity is reported even when the
            // thickness is also too large.
            const Result<quint8> opacity = toByte(number(d, 2));
            if (!opacity)
                return opacity.error();
            const quarzo::Image& image = imaging.image();
            // The canvas grows by the thickness on every side: a 640×480 image with thickness 10
            // becomes 660×500 and keeps its pixels at offset (10, 10), inside a 10-pixel frame.
            const Result<int> width = toInteger(image.width() + 2 * thickness);
            const Result<int> height = toInteger(image.height() + 2 * thickness);
            const Result<int> offset = toInteger(thickness);
            if (!width)
                return width.error();
            if (!height)
                return height.error();
            if (!offset)
                return offset.error();
            return imaging.effects().canvasResize(*width, *height,
                                                  borderFill(imaging, packedColour(d, 1), *opacity),
                                                  *offset, *offset);
        });
}

void EffectsMenu::bevel() {
    runDialog(
        QStringLiteral("Angolo di Smussatura"),
        [](ParameterDialog& d) {
            d.AddControl(QStringLiteral("Dimensione Smussatura:"), QStringLiteral("10"),
                         ParameterDialog::Text);
            d.AddControl(QStringLiteral("Left Bright Percent:"), QStringLiteral("140"),
                         ParameterDialog::Text);
            d.AddControl(QStringLiteral("Top Bright Percent:"), QStringLiteral("140"),
                         ParameterDialog::Text);
            d.AddControl(QStringLiteral("Right Bright Percent:"), QStringLiteral("80"),
                         ParameterDialog::Text);
            d.AddControl(QStringLiteral("Bottom Bright Percent:"), QStringLiteral("80"),
                         ParameterDialog::Text);
            d.AddControl(QStringLiteral("Levigatezza [0..500]:"), QStringLiteral("100"),
                         ParameterDialog::Text);
        },
        [](ParameterDialog& d, ImagingObject& imaging) -> Status {
            int values[5] = {};
            // The first five rows must be whole numbers; the first one that is not stops the
            // effect with its conversion error.
            for (int row = 0; row < 5; ++row) {
                const Result<int> value = toInteger(number(d, row));
                if (!value)
                    return value.error();
                values[row] = *value;
            }
            // The smoothness in row 5 passes as a double, without a conversion check.
            return imaging.effects().bevel(values[0], values[1], values[2], values[3], values[4],
                                           number(d, 5));
        });
}

void EffectsMenu::resize() {
    // Handled entirely by the workspace's resize command, not through runDialog.
    m_workspace.resizeCommand().run();
}

void EffectsMenu::crackle() {
    runDialog(
        QStringLiteral("Crepitio"),
        [](ParameterDialog& d) {
            d.AddControl(QString::fromUtf8("Profondità [1..100]:"), QStringLiteral("50"),
                         ParameterDialog::Text);
            d.AddControl(QStringLiteral("Modo [0..4]:"), QStringLiteral("0"),
                         ParameterDialog::Text);
        },
        [](ParameterDialog& d, ImagingObject& imaging) -> Status {
            // Depth and mode must both be whole numbers; the ranges in the captions are left to
            // crackle.
            const Result<int> depth = toInteger(number(d, 0));
            if (!depth)
                return depth.error();
            const Result<int> mode = toInteger(number(d, 1));
            if (!mode)
                return mode.error();
            return imaging.effects().crackle(*depth, *mode);
        });
}

void EffectsMenu::motionBlur() {
    runDialog(
        QStringLiteral("Movimento indistinto"),
        [](ParameterDialog& d) {
            d.AddControl(QStringLiteral("Distanza:"), QStringLiteral("10"), ParameterDialog::Text);
            d.AddControl(QStringLiteral("Scarto:"), QStringLiteral("2"), ParameterDialog::Text);
            d.AddControl(QStringLiteral("Angolo:"), QStringLiteral("90"), ParameterDialog::Text);
            // The list row starts without a value; its items are added afterwards through
            // cmbCombo(3).
            d.AddControl(QStringLiteral("Stile:"), QVariant(), ParameterDialog::List);
            d.cmbCombo(3)->addItems(
                {QStringLiteral("Linear"), QStringLiteral("Radial"), QStringLiteral("Zoom")});
            d.cmbCombo(3)->setCurrentIndex(0);
        },
        [](ParameterDialog& d, ImagingObject& imaging) -> Status {
            // Only the offset in row 1 must be a whole number; the distance and the angle pass as
            // doubles, and the style as the list's index: 0 Linear, 1 Radial, 2 Zoom.
            const Result<int> offset = toInteger(number(d, 1));
            if (!offset)
                return offset.error();
            return imaging.effects().motionBlur(number(d, 0), *offset, number(d, 2),
                                                d.listIndex(3));
        });
}

}  // namespace quarzo
