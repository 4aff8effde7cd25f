#include "records/data/DataMessages.h"

#include "platform/Prompts.h"

namespace quarzo::datamessages {

QString dataErrorText(const Error& error) {
    return QStringLiteral("Intercettato errore dei dati:") + error.description;
}

void showDataError(const Error& error) {
    prompts().message(dataErrorText(error));
}

void showCancelledAction() {
    prompts().message(kCancelledAction, MessageIcon::Critical);
}

}  // namespace quarzo::datamessages
