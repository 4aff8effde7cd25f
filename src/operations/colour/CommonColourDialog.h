#pragma once

#include <QColor>

#include <optional>

namespace quarzo {

// The workspace's colour chooser (CD): one chooser for the whole run that remembers the colour
// it last held, so the next opening without a preset starts from it.
class CommonColourDialog {
  public:
    // Opens on the colour last held; nothing when the user cancels.
    static std::optional<QColor> choose();
    // Opens on `preset`; nothing when the user cancels.
    static std::optional<QColor> choose(const QColor& preset);

    static QColor lastColour();
};

}  // namespace quarzo
