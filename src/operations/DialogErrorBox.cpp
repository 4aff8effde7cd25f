#include "operations/DialogErrorBox.h"

#include "platform/Prompts.h"

namespace quarzo {

// Errors that errors::isIgnored accepts return before any box appears. All others go through the
// shared prompts with an exclamation icon and a single OK button.
void showDialogError(const Error& error) {
    if (errors::isIgnored(error))
        return;
    prompts().message(QStringLiteral("Error: ") + QString::number(error.number) +
                          QStringLiteral("\n\n") + error.description,
                      MessageIcon::Exclamation, MessageButtons::Ok, error.source);
}

void reportDialogStatus(const Status& status) {
    if (!status)
        showDialogError(status.error());
}

}  // namespace quarzo
