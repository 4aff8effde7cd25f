/*
 * Regional formats. It picks the locale to use, falling back to Italian for Italy when the system
 * reports the C locale. It reads typed dates day first. It writes short dates and date-times with
 * four-digit years; shortDate and dateTimeText both go through shortDateFormat, so they share its
 * year widening.
 */
#include "core/Regional.h"

#include <QList>
#include <QRegularExpression>

namespace quarzo {

QLocale regionalLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Italian, QLocale::Italy);
    return system;
}

// Example: "5/3" gives 5 March of today's year, "5-3-29" gives 2029 and "5.3.30" gives 1930. A
// three-digit year, as in "5/3/202", is refused, and so is 31/2.
std::optional<QDate> recogniseDate(QStringView text, QDate today) {
    static const QRegularExpression separators(QStringLiteral("[ /.\\-]+"));
    const QString trimmed = text.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QStringList parts = trimmed.split(separators);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;

    QList<int> numbers;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 4)
            return std::nullopt;
        // Only ASCII digits pass; digits of other scripts, which isDigit also admits, are refused.
        for (QChar c : part)
            if (!c.isDigit() || c.unicode() > 127)
                return std::nullopt;
        numbers.append(part.toInt());
    }

    const int day = numbers[0];
    const int month = numbers[1];
    int year = today.year();
    if (numbers.size() == 3) {
        const qsizetype digits = parts[2].size();
        year = numbers[2];
        if (digits <= 2)
            year += year < 30 ? 2000 : 1900;
        else if (digits != 4)
            return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString shortDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Widens a two-digit year, so "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already has yyyy
    // is kept as it is.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString shortDate(QDate date, const QLocale& locale) {
    if (!date.isValid())
        return {};
    return locale.toString(date, shortDateFormat(locale));
}

}  // namespace quarzo

namespace quarzo {

QString dateTimeText(const QDateTime& dateTime, const QLocale& locale) {
    if (!dateTime.isValid())
        return {};
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // No time zone in the classic form.
    timeFormat.remove(QLatin1Char('t'));
    // The date uses the short format with the full year. The time uses the long time format
    // without its zone letters, trimmed of any blank they leave behind.
    return shortDate(dateTime.date(), locale) + u' ' +
           locale.toString(dateTime.time(), timeFormat.trimmed());
}

}  // namespace quarzo
