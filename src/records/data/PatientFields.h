#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quarzo {

// The patient table: its name, its fields in row order and the name by which the windows
// look records up by ID.
namespace patients {

inline const QString kTable = QStringLiteral("Pazienti");
// Beside the table, not in it (its fields and their order stay as they are): the digest of each
// record's stored picture, kept on every write, so that a row read tells which picture it saw
// without reading the picture. Columns "ID" and "Impronta".
inline const QString kDigestTable = QStringLiteral("ImpronteTeleRX");
// The index on `ID`. In the archive it is the table's integer primary key.
inline const QString kPrimaryKey = QStringLiteral("PrimaryKey");
// The row with this ID is the reserved record.
constexpr qint64 kReservedId = 1;
// The card marks the reserved record by the text of its ID box: exactly "1" ("01" is not).
inline bool isReservedIdText(const QString& idBoxText) {
    return idBoxText == QLatin1String("1");
}

enum class FieldKind { Counter, Text, Date, Memo, Picture };

struct FieldInfo {
    QString name;  // as the archive spells it, blanks included
    FieldKind kind;
    int cardWidth;  // characters accepted by the card's box; 0 when unlimited or not typed
};

enum Field {
    kId,
    kSurname,
    kName,
    kAddress,
    kBirthDate,
    kReference,
    kArchiveDate,
    kFileAttributes,
    kNotes,
    kPicture,  // last in the row, so that reading the other fields never touches image pages
    kFieldCount
};

const std::array<FieldInfo, kFieldCount>& fields();
inline const FieldInfo& info(Field field) {
    return fields()[field];
}

// The field of that name, matched without regard to case ("Cognome" is `cognome`).
std::optional<Field> fieldByName(QStringView name);

// The field name quoted for SQL text ("Data di nascita" -> "\"Data di nascita\"").
QString quoted(Field field);

}  // namespace patients
}  // namespace quarzo
