#pragma once

#include "core/Error.h"

namespace quarzo {

// The error box of the adjustment dialogs' Apply: warning icon, the error's source as title,
// "Error: ", the number, two line breaks and the description. The error of a cancelled
// operation (8004029A) is no error and shows nothing.
void showDialogError(const Error& error);

}  // namespace quarzo
