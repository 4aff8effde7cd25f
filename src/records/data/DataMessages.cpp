#include "records/data/DataMessages.h"

#include "platform/Prompts.h"
#include "records/data/Sqlite.h"

namespace quarzo::datamessages {

QString dataErrorText(const Error& error) {
    return QStringLiteral("Intercettato errore dei dati:") + error.description;
}

void showDataError(const Error& error) {
    prompts().message(dataErrorText(error));
}

bool isCancelledByBoundControl(const Error& error) {
    return error.number == dberrors::kRefusedByBoundControl;
}

void showCancelledAction() {
    prompts().message(kCancelledAction, MessageIcon::Critical);
}

}  // namespace quarzo::datamessages
