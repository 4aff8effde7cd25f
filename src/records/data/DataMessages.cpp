/*
 * Turns data-cursor and archive failures into the texts and message boxes the windows show, all
 * through prompts(). The predicates sort an Error by its number against the dberrors codes, so a
 * caller can choose between the cancelled-action box, the archive-unavailable box and the plain
 * data-error text. requireUsableArchive() joins archive::checkFile() to the archive-unavailable
 * box.
 */
#include "records/data/DataMessages.h"

#include "platform/Prompts.h"
#include "records/data/Archive.h"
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

bool isArchiveUnavailable(const Error& error) {
    // Every number from kArchiveMissing through kArchiveLayout counts, and kArchiveDamaged is
    // tested on its own.
    return (error.number >= dberrors::kArchiveMissing &&
            error.number <= dberrors::kArchiveLayout) ||
           error.number == dberrors::kArchiveDamaged;
}

void showArchiveUnavailable(const Error& reason) {
    prompts().message(kArchiveUnavailable + QStringLiteral("\n\n") + reason.description,
                      MessageIcon::Critical);
}

bool requireUsableArchive(const QString& path) {
    const Status usable = archive::checkFile(path);
    if (!usable)
        showArchiveUnavailable(usable.error());
    // The result is the check's own success, so the box appears exactly when false is returned.
    return bool(usable);
}

QString searchInterruptedText(const Error& failure, int listed) {
    // Only the first line is kept: section() with index 0 gives the text before the first newline,
    // or the whole text when it has none.
    const QString cause = failure.description.section(u'\n', 0, 0);
    // Three wordings by count: 0 says nothing was listed, 1 uses the singular, and any other value
    // fills %1, e.g. 7 gives "I 7 pazienti già trovati restano nell'elenco.".
    const QString kept =
        listed == 0 ? QStringLiteral("Nessun paziente è stato elencato.")
        : listed == 1
            ? QStringLiteral("Il paziente già trovato resta nell'elenco.")
            : QStringLiteral("I %1 pazienti già trovati restano nell'elenco.").arg(listed);
    return QStringLiteral(
               "La ricerca dei pazienti si è interrotta: l'archivio non ha risposto.\n\n") +
           cause + QStringLiteral("\n\n") + kept +
           QStringLiteral(" Ripetere la ricerca quando l'archivio è di nuovo disponibile.");
}

void showCancelledAction() {
    prompts().message(kCancelledAction, MessageIcon::Critical);
}

}  // namespace quarzo::datamessages
