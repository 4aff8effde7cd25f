#pragma once

#include "core/Error.h"

#include <QString>

namespace quarzo {

// The messages by which the windows report failures of their data cursors.
namespace datamessages {

// "Intercettato errore dei dati:" followed directly by the engine's description.
QString dataErrorText(const Error& error);
// Shows dataErrorText() with an OK button and the application title. Connect a cursor's
// dataError() signal here.
void showDataError(const Error& error);

// True for a failure caused by a bound control whose value could not be stored: the windows
// answer such a failure of one of their commands with showCancelledAction().
bool isCancelledByBoundControl(const Error& error);

inline const QString kCancelledAction = QStringLiteral("Quarzo ha intercettato un errore!");
// A database action cancelled by a bound control: critical icon, OK button.
void showCancelledAction();

}  // namespace datamessages
}  // namespace quarzo
