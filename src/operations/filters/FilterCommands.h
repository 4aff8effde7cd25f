#pragma once

#include "core/Error.h"

#include <functional>
#include <vector>

namespace quarzo {

class Filters;
class WorkspaceWindow;

// The commands of the Filters menu that act on the working image of the workspace view: those
// that ask for their parameters in a parameter dialog, the colour-chooser command and the ones
// that run at once. Each is one undo step; a cancelled dialog applies nothing; a value that
// cannot be converted, or a failing filter, is shown with the workspace's RaiseError and
// nothing is applied.
class FilterCommands {
  public:
    explicit FilterCommands(WorkspaceWindow& workspace);

    // Parameter dialogs.
    void autoBrightness();  // "AutoBrightness"
    void emboss();          // "Goffratura"
    void mosaic();          // "Mosaico"
    void halftone();        // "Semitono"
    void tint();            // "Tinta"
    void saturation();      // "Saturazione"

    // Two tones with a colour from the workspace's colour chooser; cancelling applies nothing.
    void twoTone();

    // Runs one filter with fixed values on the working image.
    void run(const std::function<Status(Filters&)>& filter);

    // The convolution of the "Rileva profilo" button; failures go to the dialog error box.
    void oilPainting();
    // Its matrix: element (i, j), i = 0..4, j = 0..2, the same for every j.
    static std::vector<std::vector<double>> oilPaintingMatrix();

  private:
    WorkspaceWindow& m_workspace;
};

}  // namespace quarzo
