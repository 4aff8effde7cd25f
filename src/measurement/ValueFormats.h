#pragma once

#include "core/Regional.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace quarzo::valueformats {

// Format F: exactly one decimal, with the locale's decimal separator and digit grouping
// (Italian: 1234.5 -> "1.234,5", 12 -> "12,0").
QString oneDecimal(double value, const QLocale& locale = regionalLocale());

// Format R: rounded to one decimal as F rounds, made positive, written without grouping and
// without a trailing zero decimal (Italian: 12.04 -> "12", -1234.5 -> "1234,5").
QString rounded(double value, const QLocale& locale = regionalLocale());

// A length for a value field: the number's text, a blank and "mm".
QString millimetres(const QString& number);

// An angle with a fixed number of decimals followed by the degree sign ("90,00°").
QString degrees(double value, int decimals, const QLocale& locale = regionalLocale());

// Decimals of the regional number settings (the standard two; the system gives no other).
int regionalDecimals();

// Exact text of a number: the shortest text that reads back to the same value, with the
// locale's decimal separator and no grouping.
QString exactText(double value, const QLocale& locale = regionalLocale());
QString exactText(float value, const QLocale& locale = regionalLocale());

// Reads a number typed in the locale's form; blanks around it are allowed, and so is a
// trailing decimal separator (what the box holds while a decimal is being typed).
std::optional<double> readNumber(const QString& text, const QLocale& locale = regionalLocale());

}  // namespace quarzo::valueformats
