/*
 * Defines the table of command-line operations and the parsing that turns text such as
 * sharpen:150,5,true into a call. parseOperation splits the name at the first colon and looks it
 * up with findToolOperation in the static table that toolOperations builds once. It then checks
 * the comma-separated argument count against the entry's argumentCount and optionalArgumentCount.
 * Each entry's run lambda converts its strings with the helpers in the anonymous namespace,
 * returns the first conversion error, and otherwise passes the values to the ImagingObject with
 * the label "no undo". Errors carry the operation name as their source, so a message points at the
 * failing step.
 */
#include "ToolOperations.h"

#include "imaging/ImagingErrors.h"

namespace quarzo::tool {

namespace {

// Converts with QString::toInt. An empty string, such as a missing argument read through
// QStringList::value, or text like 2.5 fails and yields kInvalidValue, with the operation name as
// source.
Result<int> integerArgument(const QString& text, const QString& source) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Not a whole number: %1").arg(text), source);
    return value;
}

Result<double> numberArgument(const QString& text, const QString& source) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Not a number: %1").arg(text), source);
    return value;
}

Result<bool> flagArgument(const QString& text, const QString& source) {
    // Lowering first makes the match case-insensitive, so TRUE and False are accepted, while yes
    // or an empty string fall through to the error.
    const QString lower = text.toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("1"))
        return true;
    if (lower == QLatin1String("false") || lower == QLatin1String("0"))
        return false;
    return imagingError(imaging_errors::kInvalidValue,
                        QStringLiteral("Not true or false: %1").arg(text), source);
}

// RRGGBB (optionally #RRGGBB) or a packed &HBBGGRR value.
Result<Color> colorArgument(const QString& text, const QString& source) {
    bool ok = false;
    // The prefix test ignores case, so &h00FF00 is accepted as well; the digits after the two
    // prefix characters are read as hexadecimal.
    if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        const uint packed = text.mid(2).toUInt(&ok, 16);
        // Packed values above 0xFFFFFF are refused, so only three bytes reach Color::fromPacked.
        if (ok && packed <= 0xFFFFFFu)
            return Color::fromPacked(packed);
    } else {
        const QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
        const uint rgb = hex.toUInt(&ok, 16);
        // The length check applies to the text after an optional #, so exactly six hex digits are
        // required. FF8000 splits through the shifts below into red 255, green 128 and blue 0, and
        // qRgb adds full alpha.
        if (ok && hex.size() == 6)
            return Color::fromRgba(qRgb(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
    }
    // Both branches fall through to here when the conversion, the range check or the length check
    // fails.
    return imagingError(imaging_errors::kInvalidValue,
                        QStringLiteral("Not a colour (RRGGBB or &HBBGGRR): %1").arg(text), source);
}

}  // namespace

const QList<ToolOperation>& toolOperations() {
    // Built on the first call as a function-local static, so the returned reference and the
    // pointers that findToolOperation hands out stay valid for the life of the program. Entry
    // fields follow ToolOperation order; optionalArgumentCount comes last and stays 0 for every
    // entry except negative.
    static const QList<ToolOperation> operations = {
        {QStringLiteral("type"), QStringLiteral("CODE"),
         QStringLiteral("convert to image type 0..6 (1-bit, palette, palette+alpha, gray 8, "
                        "gray 16+alpha, RGB, RGBA)"),
         1,
         [](ImagingObject& object, const QStringList& args) -> Status {
             // The code is passed on without a range check here.
             Result<int> code = integerArgument(args.value(0), QStringLiteral("type"));
             if (!code)
                 return code.error();
             return object.convertType(code.value(), QStringLiteral("no undo"));
         }},
        {QStringLiteral("gamma"), QStringLiteral("G"),
         QStringLiteral("gamma correction (above 1 brightens, below 1 darkens)"), 1,
         [](ImagingObject& object, const QStringList& args) -> Status {
             Result<double> gamma = numberArgument(args.value(0), QStringLiteral("gamma"));
             if (!gamma)
                 return gamma.error();
             return object.filters().gamma(gamma.value(), QStringLiteral("no undo"));
         }},
        {QStringLiteral("sharpen"), QStringLiteral("AMOUNT,SIZE,WEIGHTED"),
         QStringLiteral("unsharp masking: amount 0..1000 %, neighbourhood 3/5/7/9, "
                        "true for binomial weights"),
         3,
         [](ImagingObject& object, const QStringList& args) -> Status {
             // One source string is shared, so an error in any of the three arguments is reported
             // under sharpen.
             const QString source = QStringLiteral("sharpen");
             Result<int> amount = integerArgument(args.value(0), source);
             if (!amount)
                 return amount.error();
             Result<int> size = integerArgument(args.value(1), source);
             if (!size)
                 return size.error();
             // Arguments are converted in order and the first failure wins; for example,
             // sharpen:150,x,true stops at the size.
             Result<bool> weighted = flagArgument(args.value(2), source);
             if (!weighted)
                 return weighted.error();
             return object.filters().sharpen(amount.value(), size.value(), weighted.value(),
                                             QStringLiteral("no undo"));
         }},
        {QStringLiteral("soften"), QStringLiteral("AMOUNT"), QStringLiteral("smoothing 0..100 %"),
         1,
         [](ImagingObject& object, const QStringList& args) -> Status {
             Result<int> amount = integerArgument(args.value(0), QStringLiteral("soften"));
             if (!amount)
                 return amount.error();
             return object.filters().soften(amount.value(), QStringLiteral("no undo"));
         }},
        {QStringLiteral("despeckle"), QString(), QStringLiteral("remove isolated specks"), 0,
         [](ImagingObject& object, const QStringList&) -> Status {
             return object.filters().despeckle(QStringLiteral("no undo"));
         }},
        {QStringLiteral("negative"), QStringLiteral("[RRGGBB|&HBBGGRR]"),
         QStringLiteral("negative; with a colour, taken against that colour"), 1,
         [](ImagingObject& object, const QStringList& args) -> Status {
             // An empty optional means a plain negative. The argument list is empty only when the
             // operation was written without a colon, because negative: yields one empty argument,
             // which colorArgument then rejects.
             std::optional<Color> color;
             if (!args.isEmpty()) {
                 Result<Color> given = colorArgument(args.value(0), QStringLiteral("negative"));
                 if (!given)
                     return given.error();
                 color = given.value();
             }
             return object.filters().Negative(color, QStringLiteral("no undo"));
         },
         1},
    };
    return operations;
}

// Linear search by exact, case-sensitive name; the pointer it returns refers into the static
// table.
const ToolOperation* findToolOperation(const QString& name) {
    for (const ToolOperation& op : toolOperations())
        if (op.name == name)
            return &op;
    return nullptr;
}

Result<OperationCall> parseOperation(const QString& text) {
    // Only the first colon splits the name from the arguments; any later colons stay part of the
    // argument text.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = colon < 0 ? text : text.left(colon);
    const ToolOperation* op = findToolOperation(name);
    if (!op)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Unknown operation: %1").arg(name),
                            QStringLiteral("quarzo-img"));
    QStringList arguments;
    if (colon >= 0)
        arguments = text.mid(colon + 1).split(QLatin1Char(','));
    // The accepted range runs from argumentCount minus optionalArgumentCount up to argumentCount:
    // 0 or 1 for negative, exactly 3 for sharpen. The message echoes the usage form, for example
    // "sharpen takes 3 argument(s): sharpen:AMOUNT,SIZE,WEIGHTED".
    if (arguments.size() > op->argumentCount ||
        arguments.size() < op->argumentCount - op->optionalArgumentCount)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("%1 takes %2 argument(s): %1:%3")
                                .arg(name)
                                .arg(op->argumentCount)
                                .arg(op->arguments),
                            QStringLiteral("quarzo-img"));
    // Only the count is checked here; argument values are converted later, when run executes.
    return OperationCall{op, arguments};
}

}  // namespace quarzo::tool
