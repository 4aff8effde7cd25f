#pragma once

namespace quarzo {

class WorkspaceWindow;

// The ways the workspace opens the measurement window.
enum class MeasurementEntry {
    CopyAsIs,        // lvButtons_H14 "Misurazioni": the working image as it is
    Reduced500,      // lvButtons_H18 "Misurazioni": a copy 500 pixels wide, arrow pointer
    AssistedDrawing  // Command27 "Disegno assistito": the working image as it is
};

// Hides the workspace and shows the measurement window (its activation runs, with its message)
// and then puts a copy of the working image on the measuring surface. The working image, its
// undo history and its changed mark are left exactly as they were.
void openMeasurementWindow(WorkspaceWindow& workspace, MeasurementEntry entry);

}  // namespace quarzo
