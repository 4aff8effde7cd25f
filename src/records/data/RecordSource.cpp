#include "records/data/RecordSource.h"

#include "records/data/WildcardPattern.h"

namespace quarzo::patientsearch {

RecordSource surnameContains(const QString& typed) {
    return RecordSource::fieldMatches(patients::kSurname, WildcardPattern::containing(typed));
}

RecordSource nameContains(const QString& typed) {
    return RecordSource::fieldMatches(patients::kName, WildcardPattern::containing(typed));
}

}  // namespace quarzo::patientsearch
