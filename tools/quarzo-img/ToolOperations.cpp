#include "ToolOperations.h"

#include "imaging/ImagingErrors.h"

namespace quarzo::tool {

namespace {

Result<int> integerArgument(const QString& text, const QString& source) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Not a whole number: %1").arg(text), source);
    return value;
}

}  // namespace

const QList<ToolOperation>& toolOperations() {
    static const QList<ToolOperation> operations = {
        {QStringLiteral("type"), QStringLiteral("CODE"),
         QStringLiteral("convert to image type 0..6 (1-bit, palette, palette+alpha, gray 8, "
                        "gray 16+alpha, RGB, RGBA)"),
         1,
         [](ImagingObject& object, const QStringList& args) -> Status {
             Result<int> code = integerArgument(args.value(0), QStringLiteral("type"));
             if (!code)
                 return code.error();
             return object.convertType(code.value(), QStringLiteral("no undo"));
         }},
    };
    return operations;
}

const ToolOperation* findToolOperation(const QString& name) {
    for (const ToolOperation& op : toolOperations())
        if (op.name == name)
            return &op;
    return nullptr;
}

Result<OperationCall> parseOperation(const QString& text) {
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
    if (arguments.size() != op->argumentCount)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("%1 takes %2 argument(s): %1:%3")
                                .arg(name)
                                .arg(op->argumentCount)
                                .arg(op->arguments),
                            QStringLiteral("quarzo-img"));
    return OperationCall{op, arguments};
}

}  // namespace quarzo::tool
