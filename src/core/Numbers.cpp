/*
 * Reads and writes numbers in the classic style. parseLeadingNumber scans a text by hand and gives
 * only the matched prefix to std::from_chars. basicNumberText reshapes Qt's 'g' formatting. The
 * integer and byte conversions round half to even and report values out of range as overflow
 * errors named after the function.
 */
#include "core/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quarzo {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

Error overflow(const char* what) {
    return Error{errors::kOverflow, QStringLiteral("Overflow"), QString::fromLatin1(what)};
}

}  // namespace

// Example: "  -3.5e2xyz" skips two blanks, takes the sign, the digit 3, the fraction .5 and the
// exponent e2, stops at x and yields -350.
double parseLeadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    bool haveDigits = i > intStart;
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        while (j < n && isDigit(text[j]))
            ++j;
        // A dot counts only next to a digit: "5." reads 5 and ".5" reads 0.5, but "." and "-."
        // read 0.
        if (haveDigits || j > i + 1) {
            haveDigits = true;
            i = j;
        }
    }
    if (!haveDigits)
        return 0.0;
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isDigit(text[j]))
            ++j;
        // An e with no digits after it is left out of the number, so "2e" and "2e+" both read 2.
        if (j > expStart)
            end = j;
    }
    QByteArray latin = text.mid(start, end - start).toLatin1();
    const char* first = latin.constData();
    if (*first == '+')
        ++first;  // from_chars takes no plus sign
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, latin.constData() + latin.size(), value);
    (void)ptr;
    // A magnitude from_chars cannot hold, such as "1e999", gives an out-of-range error, and it
    // reads as 0.
    return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Example: 1e20 formats as "1e+20", becomes "1E+20" and then " 1E+20"; 1e-5 gives " 1E-05".
QString basicNumberText(double value) {
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e')) {
        // Classic form of the exponent: 1E+20, 1E-05.
        const qsizetype e = text.indexOf(u'e');
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const QChar sign = exponent.startsWith(u'-') ? u'-' : u'+';
        exponent.remove(0, exponent.startsWith(u'-') || exponent.startsWith(u'+') ? 1 : 0);
        text = mantissa + u'E' + sign + exponent.rightJustified(2, u'0');
    }
    // -0.5 becomes "-.5", while 0 stays "0" and gets the leading blank.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return value >= 0 ? u' ' + text : text;
}

// nearbyint uses the current floating-point rounding mode, which is round-to-nearest-even by
// default.
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

Result<int> toInteger(double value) {
    const double r = roundHalfEven(value);
    // The test is on the rounded value, so 2147483647.4 passes and 2147483647.6 overflows.
    if (!std::isfinite(r) || r < std::numeric_limits<int>::min() ||
        r > std::numeric_limits<int>::max())
        return overflow("toInteger");
    return static_cast<int>(r);
}

Result<quint8> toByte(double value) {
    // -0.4 rounds to -0 and passes as 0; 255.5 rounds to 256 and overflows.
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < 0 || r > 255)
        return overflow("toByte");
    return static_cast<quint8>(r);
}

}  // namespace quarzo
