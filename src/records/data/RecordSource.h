#pragma once

#include "records/data/PatientFields.h"

#include <QString>

#include <optional>

namespace quarzo {

// What a data cursor reads: the whole patient table in table order, or the rows whose text
// field matches a pattern of the user (`*` and `?` wildcards, letters without regard to case),
// also in table order. The pattern always reaches the engine as a bound parameter.
class RecordSource {
  public:
    static RecordSource table() { return RecordSource(); }
    // The pattern is kept withoutNul(), as texts are stored.
    static RecordSource fieldMatches(patients::Field field, const QString& pattern);

    bool isTable() const { return !m_field.has_value(); }
    std::optional<patients::Field> filterField() const { return m_field; }
    const QString& pattern() const { return m_pattern; }

    friend bool operator==(const RecordSource&, const RecordSource&) = default;

  private:
    RecordSource() = default;
    std::optional<patients::Field> m_field;
    QString m_pattern;
};

// The sources of the patient search: the typed text anywhere in the surname or in the name.
namespace patientsearch {
RecordSource surnameContains(const QString& typed);
RecordSource nameContains(const QString& typed);
}  // namespace patientsearch

}  // namespace quarzo
