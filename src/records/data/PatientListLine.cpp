/*
 * Builds a patient's line for the search list from a cursor's current record, and takes the ID
 * back from such a line.
 */
#include "records/data/PatientListLine.h"

#include "records/data/DataCursor.h"
#include "records/data/FieldValues.h"

namespace quarzo::patientlist {

QString lineOf(const DataCursor& cursor) {
    // Each field is read from the cursor by name, case ignored, and formatted with displayText(),
    // so a null value gives an empty piece.
    const auto text = [&](patients::Field field, QStringView name) {
        return displayText(field, cursor.value(name));
    };
    return text(patients::kSurname, u"Cognome") + QStringLiteral(",    ") +
           text(patients::kName, u"Nome") + QStringLiteral(";     ") +
           QStringLiteral("Data:      ") + text(patients::kArchiveDate, u"data RX") +
           QStringLiteral(";     ") + QStringLiteral("Riferimento:      ") +
           text(patients::kReference, u"Operatore") + QStringLiteral(";     ") +
           QStringLiteral("ID:      ") + text(patients::kId, u"ID");
}

QString idTextOf(const QString& line) {
    // The five characters are taken as they stand, blanks included: for ID 15 the line ends "ID:
    // 15", which gives "   15".
    return line.right(5);
}

}  // namespace quarzo::patientlist
