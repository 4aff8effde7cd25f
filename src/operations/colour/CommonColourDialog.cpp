/*
 * Keeps one colour for the whole run in a function-local static that starts as black and is
 * updated by each choose call.
 */
#include "operations/colour/CommonColourDialog.h"

#include "platform/Prompts.h"

namespace quarzo {

namespace {
QColor& held() {
    static QColor colour(Qt::black);
    return colour;
}
}  // namespace

std::optional<QColor> CommonColourDialog::choose() {
    return choose(held());
}

std::optional<QColor> CommonColourDialog::choose(const QColor& preset) {
    // Set before the chooser opens, so a cancelled choice still leaves the preset as the last
    // colour.
    held() = preset;
    std::optional<QColor> chosen = prompts().chooseColor(preset);
    if (chosen)
        held() = *chosen;
    return chosen;
}

QColor CommonColourDialog::lastColour() {
    return held();
}

}  // namespace quarzo
