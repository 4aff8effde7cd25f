/*
 * Converts patient field values between the card's text, the QVariant values the cursor holds and
 * the archive's columns. Typed text goes through storedValue(), which reads dates with
 * readDateText(). Values are shown back via displayText() and reach the archive via toColumn().
 * dateFromColumn() reverses toColumn() for dates.
 */
#include "records/data/FieldValues.h"

#include "core/Regional.h"
#include "platform/Clock.h"
#include "records/data/Sqlite.h"

namespace quarzo {

std::optional<QDate> readDateText(QStringView text) {
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale = regionalLocale();
    const QString format = shortDateFormat(locale);
    const QDate shown = locale.toDate(trimmed, format);
    // The regional parse is accepted only when formatting the date again gives exactly the same
    // text; any other text falls through to recogniseDate() with today's date as reference.
    if (shown.isValid() && locale.toString(shown, format) == trimmed)
        return shown;
    return recogniseDate(trimmed, quarzo::clock().today());
}

QString displayText(patients::Field field, const QVariant& stored) {
    if (stored.isNull())
        return {};
    switch (patients::info(field).kind) {
        case patients::FieldKind::Counter:
            return QString::number(stored.toLongLong());
        case patients::FieldKind::Date:
            // A date column that was not ISO text stays a string (see dateFromColumn()), so it is
            // shown as stored.
            if (stored.typeId() == QMetaType::QDate)
                return shortDate(stored.toDate());
            return stored.toString();
        case patients::FieldKind::Picture:
            return {};
        default:
            return stored.toString();
    }
}

QString withoutNul(QString text) {
    text.remove(QChar(u'\0'));
    return text;
}

Result<QVariant> storedValue(patients::Field field, const QString& typed) {
    const QString text = withoutNul(typed);
    const patients::FieldInfo& info = patients::info(field);
    switch (info.kind) {
        case patients::FieldKind::Date: {
            if (text.trimmed().isEmpty())
                return QVariant();
            const auto date = readDateText(text);
            if (!date)
                return Error{dberrors::kRefusedByBoundControl,
                             QStringLiteral("\"%1\" non è una data valida per il campo \"%2\".")
                                 .arg(text, info.name),
                             QStringLiteral("Archivio")};
            return QVariant(*date);
        }
        case patients::FieldKind::Counter:
            // Any text that is not a whole number, a blank one included, gives 0.
            return QVariant(text.trimmed().toLongLong());
        default:
            // Only the empty text stores null here; a text of blanks alone is stored as text,
            // unlike in date fields.
            if (text.isEmpty())
                return QVariant();
            return QVariant(text);
    }
}

QVariant toColumn(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value;
}

QVariant dateFromColumn(const QString& text) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // A column that is not a valid ISO date is kept as its text, so it is not lost.
    return date.isValid() ? QVariant(date) : QVariant(text);
}

}  // namespace quarzo
