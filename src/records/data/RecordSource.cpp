/*
 * Builds RecordSource values. fieldMatches keeps a field and a pattern with NUL characters
 * removed. The patient search wraps the typed text in `*` on both sides, so it matches anywhere in
 * the surname or name.
 */
#include "records/data/RecordSource.h"

#include "records/data/FieldValues.h"
#include "records/data/WildcardPattern.h"

namespace quarzo {

RecordSource RecordSource::fieldMatches(patients::Field field, const QString& pattern) {
    RecordSource source;
    source.m_field = field;
    source.m_pattern = withoutNul(pattern);
    return source;
}

namespace patientsearch {

RecordSource surnameContains(const QString& typed) {
    return RecordSource::fieldMatches(patients::kSurname, WildcardPattern::containing(typed));
}

RecordSource nameContains(const QString& typed) {
    return RecordSource::fieldMatches(patients::kName, WildcardPattern::containing(typed));
}

}  // namespace patientsearch
}  // namespace quarzo
