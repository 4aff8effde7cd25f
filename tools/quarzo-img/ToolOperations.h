#pragma once

#include "core/Error.h"
#include "imaging/ImagingObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quarzo::tool {

// One operation the command line can chain, written NAME or NAME:ARG,ARG...
struct ToolOperation {
    QString name;
    QString arguments;  // how the arguments read, for the usage text
    QString description;
    int argumentCount = 0;
    std::function<Status(ImagingObject&, const QStringList&)> run;
    // How many of the last arguments may be left out (NAME alone when all are optional).
    int optionalArgumentCount = 0;
};

// Every operation of the tool. Operations added to the engine get their line here.
const QList<ToolOperation>& toolOperations();
const ToolOperation* findToolOperation(const QString& name);

// An operation of the command line with its parsed arguments.
struct OperationCall {
    const ToolOperation* operation = nullptr;
    QStringList arguments;
};
// Parses NAME[:ARG,...]; an error names the fault.
Result<OperationCall> parseOperation(const QString& text);

}  // namespace quarzo::tool
