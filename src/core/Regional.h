#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringView>

#include <optional>

namespace quarzo {

// The user's regional settings: the system locale, or Italian where the system names none
// (the C or POSIX locale).
QLocale regionalLocale();

// Recognises a date typed as day, month and year separated by blanks, "/", "-" or ".".
// A two-digit year 00-29 is in the 2000s and 30-99 in the 1900s; day and month alone mean
// that day of today's year. Impossible dates (31 02 2004) are not recognised.
std::optional<QDate> recogniseDate(QStringView text, QDate today);

// The short-date form of the regional settings, always with a four-digit year
// (03/01/1990 in Italian).
QString shortDate(QDate date, const QLocale& locale = regionalLocale());

// The default text of a date and time: the short date, a blank and the time with seconds
// (13/12/2026 10:35:07 in Italian).
QString dateTimeText(const QDateTime& dateTime, const QLocale& locale = regionalLocale());

// The short-date format string behind shortDate().
QString shortDateFormat(const QLocale& locale = regionalLocale());

}  // namespace quarzo
