#pragma once

#include <QString>

namespace quarzo::imagefiles {

// The file types of the open and save dialogs.
QString openFilter();
QString saveFilter();

// Flags of the dialogs: the open dialog wants an existing file; the save dialog asks before
// overwriting. Both hide the read-only box and can be resized.
constexpr int kOpenFlags = 8392708;
constexpr int kSaveFlags = 8388614;

// The save dialog's entry (from 1) for a file-format code 1..10; 0 for any other code.
int saveFilterIndexOf(int formatCode);
// The file-format code of a save dialog entry; 0 outside 1..10.
int formatCodeOfSaveFilter(int filterIndex);
// The default extension of a save dialog entry ("jpg"); empty outside 1..10.
QString extensionOfSaveFilter(int filterIndex);

}  // namespace quarzo::imagefiles
