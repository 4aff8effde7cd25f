#pragma once

#include "core/Error.h"
#include "records/data/PatientFields.h"

#include <QDate>
#include <QVariant>

#include <optional>

namespace quarzo {

// Reads a date as the card accepts it: the regional short-date form in which the card shows
// dates, or day, month and year separated by blanks, "/", "-" or "." ("3 1 90" is
// 3 January 1990; day and month alone mean that day of the current year).
std::optional<QDate> readDateText(QStringView text);

// How a bound text box or label shows a stored value: dates in the short-date form, the ID
// in decimal digits, empty for a null value.
QString displayText(patients::Field field, const QVariant& stored);

// A text as the archive keeps and searches it: without NUL characters (pasted text may hold
// them; a server cannot store them, and would end a text or a search pattern at the first).
// The same rule for every archive, so that both store and find the same text.
QString withoutNul(QString text);

// The value that a bound box's text stores into its field: an empty text stores null, a date
// field stores the date read from the text. A text that is no date is refused. Texts are
// stored withoutNul() (a text of NUL characters only stores null).
Result<QVariant> storedValue(patients::Field field, const QString& text);

// Conversions between values and the archive's columns (dates are ISO text yyyy-MM-dd).
QVariant toColumn(const QVariant& value);
QVariant dateFromColumn(const QString& text);

}  // namespace quarzo
