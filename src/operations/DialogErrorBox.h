#pragma once

#include "core/Error.h"

namespace quarzo {

// The error box of the colour and channel dialogs and of the convolution command: a warning
// titled with the error's source, reading "Error: ", the number, two line breaks and the
// description. The number of a cancelled operation (8004029A) is no error and shows nothing.
void showDialogError(const Error& error);

// Shows the error of `status`, if any.
void reportDialogStatus(const Status& status);

}  // namespace quarzo
