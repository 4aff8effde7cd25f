#pragma once

#include "core/Error.h"

#include <functional>

namespace quarzo {

class ImagingObject;
class WorkspaceWindow;

// The one-click commands of the workspace's buttons. Each image command acts on the working
// image of the main view as one undo step, and does nothing at all while the view is empty;
// failures are shown with RaiseError.
class QuickActions {
  public:
    explicit QuickActions(WorkspaceWindow& workspace);

    // Image commands with fixed parameters.
    void gammaUp();         // gamma 1.1
    void gammaDown();       // gamma 0.9
    void sharpen();         // amount 25
    void soften();          // amount 50
    void despeckle();       // removes specks
    void negative();        // plain negative
    void rotate90();        // quarter turn
    void rotate180();       // half turn
    void flipHorizontal();  // mirrors left to right
    void flipVertical();    // mirrors top to bottom
    void enlarge();         // 20 pixels wider and higher
    void detectProfile();   // "Rileva profilo": the convolution of the oil painting matrix
    void outlineProfile();  // "Delinea profilo": edge detection 20
    void resize();          // asks for the size and method

    // Takes back the last step of the working image (redraw held until it is done).
    void undo();
    // Shows the working image alone on the full screen.
    void fullScreen();
    // "Salva": the working image into the current patient's record, written at once.
    void storeIntoRecord();
    // "Annulla Modifiche": brings the record's picture (the one last stored with "Salva", or
    // the archived one) back into the view as one undo step.
    void revertToRecord();

    // The measurement window on a copy of the working image: as it is, reduced to 500 pixels
    // wide, or for assisted drawing.
    void measure();
    void measureReduced();
    void assistedDrawing();

    // Commands served by windows of their own.
    void contrast();             // brightness and contrast dialog
    void colour();               // hue, saturation and luminance dialog
    void crop();                 // screen-area selection
    void scan();                 // scanner acquisition; a scanned image has no file date
    void scanKeepingFileDate();  // the same, the record card left as it is
    // The open routine, without the file's date going to the record card.
    void importImage();
    // "Tracciato": the cephalometric tracing takes images up to 530 pixels a side; a larger
    // one is refused with a message.
    void cephalometricTracing();
    void print();  // printing fitted to the page

  private:
    bool hasImage() const;
    // Runs `operation` on the view's imaging object when it holds an image.
    void apply(const std::function<Status(ImagingObject&)>& operation);

    WorkspaceWindow& m_workspace;
};

}  // namespace quarzo
