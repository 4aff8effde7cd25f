/*
 * Turns numbers into the texts shown in the window and reads typed numbers back. Every conversion
 * goes through a QLocale, which defaults to the regional one.
 */
#include "measurement/ValueFormats.h"

#include <charconv>
#include <cmath>

namespace quarzo::valueformats {

namespace {

QLocale ungrouped(const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain;
}

// std::to_chars with no precision writes the shortest text that reads back to the same value. It
// uses plain C form, with '.' as the separator and no grouping, so only that dot is swapped for
// the locale's separator.
template <typename T>
QString shortestText(T value, const QLocale& locale) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

}  // namespace

QString oneDecimal(double value, const QLocale& locale) {
    return locale.toString(value, 'f', 1);
}

QString rounded(double value, const QLocale& locale) {
    bool ok = false;
    // Rounds by formatting with F and reading the text back, so R rounds exactly as F does; if the
    // read fails, the unrounded value is used. Italian example: 12.04 gives "12,0", reads back as
    // 12, is written "12,0", and losing the trailing ",0" leaves "12".
    const double shown = locale.toDouble(oneDecimal(value, locale), &ok);
    const double positive = std::fabs(ok ? shown : value);
    QString text = ungrouped(locale).toString(positive, 'f', 1);
    const QString zeroDecimal = locale.decimalPoint() + QLatin1Char('0');
    if (text.endsWith(zeroDecimal))
        text.chop(zeroDecimal.size());
    return text;
}

QString millimetres(const QString& number) {
    return number + QStringLiteral(" mm");
}

QString degrees(double value, int decimals, const QLocale& locale) {
    return locale.toString(value, 'f', decimals) + QChar(0x00B0);
}

int regionalDecimals() {
    return 2;
}

QString exactText(double value, const QLocale& locale) {
    return shortestText(value, locale);
}

QString exactText(float value, const QLocale& locale) {
    return shortestText(value, locale);
}

std::optional<double> readNumber(const QString& text, const QLocale& locale) {
    QString trimmed = text.trimmed();
    // Removes one trailing separator, so "3," reads as 3. A lone "," becomes empty and reads as
    // nothing.
    if (trimmed.endsWith(locale.decimalPoint()))
        trimmed.chop(locale.decimalPoint().size());
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace quarzo::valueformats
