#pragma once

#include <QString>

namespace quarzo {

class DataCursor;

// The line by which a patient found by the search appears in the workspace's list, e.g.
// "Rossi,    Mario;     Data:      12/03/2004;     Riferimento:      Bianchi;     ID:      15".
namespace patientlist {

// The line of the cursor's current record.
QString lineOf(const DataCursor& cursor);
// The ID text that the workspace takes back from a line: its last five characters.
QString idTextOf(const QString& line);

}  // namespace patientlist
}  // namespace quarzo
