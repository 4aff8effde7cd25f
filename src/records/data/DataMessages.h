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

// True for a failure that says the archive itself cannot be used (missing, not a database,
// read-only, locked, wrong layout, damaged). The user hears of it once at start and then from each
// record command that needs the archive, never from the cursors' own attempts to open it.
bool isArchiveUnavailable(const Error& error);

// The record commands' answer when the archive cannot be used: this text, two line breaks and
// the reason (which names the file and the cause), critical icon.
inline const QString kArchiveUnavailable = QStringLiteral(
    "Archivio dei pazienti non disponibile: le schede non si possono leggere "
    "né salvare.");
// Shows kArchiveUnavailable with the reason.
void showArchiveUnavailable(const Error& reason);
// Checks the archive file a command needs; when it cannot be used, tells the user why and
// returns false.
bool requireUsableArchive(const QString& path);

// A patient search that the archive's failure broke off after `listed` lines: the failure's
// cause (its first line: a search has no unsaved changes to speak of) and what stays listed.
QString searchInterruptedText(const Error& failure, int listed);

inline const QString kCancelledAction = QStringLiteral("Quarzo ha intercettato un errore!");
// A database action cancelled by a bound control: critical icon, OK button.
void showCancelledAction();

}  // namespace datamessages
}  // namespace quarzo
