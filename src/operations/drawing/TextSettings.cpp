/*
 * Turns the text window's typed strings into TextSettings, checking each value and collecting one
 * TextFault per bad field, each with an Error whose source is "frmText".
 */
#include "operations/drawing/TextSettings.h"

#include "core/Numbers.h"

namespace quarzo {

namespace {

constexpr qint64 kInvalidValue = 380;  // "invalid property value"
constexpr double kSmallestFontSize = 1;
constexpr double kLargestFontSize = 1000;

Error invalid(const QString& description) {
    return Error{kInvalidValue, description, QStringLiteral("frmText")};
}

Error withSource(Error error) {
    error.source = QStringLiteral("frmText");
    return error;
}

}  // namespace

double parseFontSize(const QString& text) {
    QString normalised = text;
    // Every comma becomes a dot before the leading number is read, so "12,5" reads as 12.5.
    normalised.replace(u',', u'.');
    return parseLeadingNumber(normalised);
}

QList<TextFault> readTextSettings(const TypedTextSettings& typed, TextSettings& settings) {
    QList<TextFault> faults;
    settings.font.name = typed.fontName;
    const double size = parseFontSize(typed.fontSize);
    // Both ends are allowed, so 1 and 1000 pass; a size that is not a number fails both
    // comparisons and is listed.
    if (size >= kSmallestFontSize && size <= kLargestFontSize)
        settings.font.size = size;
    else
        faults << TextFault{
            TextField::FontSize,
            invalid(QStringLiteral("Dimensione del carattere non valida (1 - 1000)"))};
    settings.font.italic = typed.italic;
    settings.font.underline = typed.underline;
    settings.font.strikethrough = typed.strikethrough;
    settings.font.weight = typed.weight;

    const double alpha = parseLeadingNumber(typed.alpha);
    // toByte sets the range; a value it rejects leaves settings.alpha as it was.
    if (const Result<quint8> byte = toByte(alpha); byte)
        settings.alpha = *byte;
    else
        faults << TextFault{TextField::Alpha,
                            invalid(QStringLiteral("Alpha non valido (0 - 255)"))};
    if (const Result<int> level = toInteger(parseLeadingNumber(typed.antialias)))
        settings.antialias = *level;
    else
        faults << TextFault{TextField::Antialias, withSource(level.error())};

    const Result<int> x = toInteger(parseLeadingNumber(typed.x));
    if (x)
        settings.position.setX(*x);
    else
        faults << TextFault{TextField::X, withSource(x.error())};
    const Result<int> y = toInteger(parseLeadingNumber(typed.y));
    if (y)
        settings.position.setY(*y);
    else
        faults << TextFault{TextField::Y, withSource(y.error())};

    const Result<int> width = toInteger(parseLeadingNumber(typed.width));
    // A width that is not a whole number is listed with the conversion's own error; in multi-line
    // mode it must also be at least 1, while a single line accepts any integer because only the
    // box text uses the width.
    if (!width)
        faults << TextFault{TextField::Width, withSource(width.error())};
    else if (settings.multiline && *width < 1)
        faults << TextFault{TextField::Width,
                            invalid(QStringLiteral("Larghezza del riquadro non valida"))};
    else
        settings.width = *width;
    const Result<int> height = toInteger(parseLeadingNumber(typed.height));
    // Height accepts any integer, since 0 or less lets the box grow with the text.
    if (height)
        settings.height = *height;
    else
        faults << TextFault{TextField::Height, withSource(height.error())};
    // Faults follow the order of the checks above, so the first one is always the earliest faulty
    // field of the window.
    return faults;
}

}  // namespace quarzo
