/*
 * Holds the patient fields' descriptions in one static array indexed by the Field enum, so each
 * entry's position must match its enumerator. Name lookup and SQL quoting both read from this
 * array.
 */
#include "records/data/PatientFields.h"

namespace quarzo::patients {

const std::array<FieldInfo, kFieldCount>& fields() {
    // Built once on first use; entries follow the Field enum's order, and a width of 0 leaves the
    // box unlimited.
    static const std::array<FieldInfo, kFieldCount> table{{
        {QStringLiteral("ID"), FieldKind::Counter, 0},
        {QStringLiteral("cognome"), FieldKind::Text, 30},
        {QStringLiteral("Nome"), FieldKind::Text, 30},
        {QStringLiteral("Indirizzo"), FieldKind::Text, 50},
        {QStringLiteral("Data di nascita"), FieldKind::Date, 0},
        {QStringLiteral("Operatore"), FieldKind::Text, 20},
        {QStringLiteral("Data RX"), FieldKind::Date, 0},
        {QStringLiteral("Teluff"), FieldKind::Text, 50},
        {QStringLiteral("Diario clinico"), FieldKind::Memo, 0},
        {QStringLiteral("TeleRX"), FieldKind::Picture, 0},
    }};
    return table;
}

std::optional<Field> fieldByName(QStringView name) {
    // Blanks around the name and case are both ignored; the first match wins, and an unknown name
    // gives no field.
    const QStringView trimmed = name.trimmed();
    for (int i = 0; i < kFieldCount; ++i)
        if (trimmed.compare(fields()[i].name, Qt::CaseInsensitive) == 0)
            return static_cast<Field>(i);
    return std::nullopt;
}

QString quoted(Field field) {
    return u'"' + info(field).name + u'"';
}

}  // namespace quarzo::patients
