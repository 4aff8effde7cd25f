/*
 * Formats an Error into the shared message box, unless errors::isIgnored says to stay silent.
 */
#include "operations/channels/DialogErrorBox.h"

#include "platform/Prompts.h"

namespace quarzo {

void showDialogError(const Error& error) {
    if (errors::isIgnored(error))
        return;
    prompts().message(QStringLiteral("Error: %1\n\n%2").arg(error.number).arg(error.description),
                      MessageIcon::Exclamation, MessageButtons::Ok, error.source);
}

}  // namespace quarzo
