// quarzo-img: reads an image file, applies a chain of engine operations and writes the result.
//
//   quarzo-img [--page N] [--format CODE] [--quality Q] [--repeat N] INPUT [OPERATION...] OUTPUT
//
// OUTPUT "null:" reads and operates without writing. With --repeat N, reading, each operation
// and writing run N times and the median in-process time of each is printed.

#include "imaging/formats/FileFormat.h"
#include "imaging/ImagingObject.h"
#include "ToolOperations.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quarzo;

namespace {

// Zero in page, formatCode and repeat means the option was not given. parseArguments then fills
// formatCode from the output extension, and main runs each step once, untimed, when repeat is 0.
// quality is passed to the exporter as given.
struct Options {
    int page = 0;
    int formatCode = 0;
    int quality = 0;
    int repeat = 0;
    QString input;
    QString output;
    QList<tool::OperationCall> operations;
};

void printUsage() {
    std::fprintf(
        stderr,
        "usage: quarzo-img [--page N] [--format CODE] [--quality Q] [--repeat N] INPUT "
        "[OPERATION...] OUTPUT\n"
        "  --page N      read only page N of a multi-image file (TIFF page, GIF frame,\n"
        "                icon entry); by default every page is read, in order, and the\n"
        "                first one is operated on and written (at most 1000 pages and\n"
        "                1 GiB of pixels in all)\n"
        "  --format CODE 1 JPEG, 2 PNG, 3 TIFF, 4 PCX, 5 TGA, 6 BMP, 7 WMF, 8 EMF, 9 PSD,\n"
        "                10 WBMP (default: from OUTPUT's extension)\n"
        "  --quality Q   JPEG quality 1..100 (default 90)\n"
        "  --repeat N    run each step N times and print its median time\n"
        "  OUTPUT null:  do not write\n"
        "operations:\n");
    // Usage lines are built from the operation table: sharpen prints as
    // sharpen:AMOUNT,SIZE,WEIGHTED, and despeckle prints with no colon because its argument text
    // is empty.
    for (const tool::ToolOperation& op : tool::toolOperations())
        std::fprintf(stderr, "  %s%s%s  %s\n", qPrintable(op.name),
                     op.arguments.isEmpty() ? "" : ":", qPrintable(op.arguments),
                     qPrintable(op.description));
}

// Engine errors exit with status 1, which keeps them apart from status 2 for command-line errors.
int fail(const Error& error) {
    std::fprintf(stderr, "Error: %s\nSource: %s\n", qPrintable(error.description),
                 qPrintable(error.source));
    return 1;
}

Result<Options> parseArguments(const QStringList& args) {
    Options options;
    QStringList positional;
    // Number 2 marks a command-line error, for which main prints the usage. The Invalid prefix of
    // this description tells main not to print the description itself as well.
    const Error usage{2, QStringLiteral("Invalid command line"), QStringLiteral("quarzo-img")};
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as the option's value by advancing i. When the option is the
        // last argument, the target becomes 0 and false is returned, so a trailing --page is a
        // usage error.
        auto number = [&](int& target) {
            bool ok = false;
            target = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            return ok;
        };
        if (a == QLatin1String("--page")) {
            // Page and repeat must be at least 1, while format and quality accept any integer
            // here, including negatives.
            if (!number(options.page) || options.page < 1)
                return usage;
        } else if (a == QLatin1String("--format")) {
            if (!number(options.formatCode))
                return usage;
        } else if (a == QLatin1String("--quality")) {
            if (!number(options.quality))
                return usage;
        } else if (a == QLatin1String("--repeat")) {
            if (!number(options.repeat) || options.repeat < 1)
                return usage;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return usage;
        } else {
            // Anything else, including an unknown --flag, counts as positional and later fails as
            // an unknown operation unless it lands in the input or output position.
            positional.append(a);
        }
    }
    // Input and output are required; with exactly two positionals there is no operation, and the
    // image is only read and written.
    if (positional.size() < 2)
        return usage;
    // The first positional is the input and the last is the output; everything between them is an
    // operation, applied in the order given.
    options.input = positional.takeFirst();
    options.output = positional.takeLast();
    for (const QString& text : positional) {
        Result<tool::OperationCall> call = tool::parseOperation(text);
        if (!call)
            return call.error();
        options.operations.append(call.value());
    }
    // An explicit --format skips the extension lookup, and null: needs no format because nothing
    // is written.
    if (options.formatCode == 0 && options.output != QLatin1String("null:")) {
        options.formatCode = fileFormatCode(formatFromExtension(options.output));
        // Uses number 2 again, so main prints this message followed by the usage.
        if (!isWritable(FileFormat(options.formatCode)))
            return Error{2, QStringLiteral("No format for %1: give --format").arg(options.output),
                         QStringLiteral("quarzo-img")};
    }
    return options;
}

// Runs `step` `repeat` times (at least once) and prints the median time when repeating.
Status timed(const char* label, int repeat, const std::function<Status()>& step) {
    std::vector<double> times;
    // The max makes repeat 0 still run the step once. A failing step returns at once, and no time
    // is printed for it.
    for (int i = 0; i < std::max(1, repeat); ++i) {
        QElapsedTimer timer;
        timer.start();
        if (Status s = step(); !s)
            return s;
        // Converts nanoseconds to milliseconds.
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    // A timing line is printed only when --repeat was given.
    if (repeat > 0) {
        std::sort(times.begin(), times.end());
        std::printf("%-16s median %9.2f ms  (min %.2f, max %.2f, n=%d)\n", label,
                    times[times.size() / 2], times.front(), times.back(), repeat);
    }
    return Status::success();
}

}  // namespace

int main(int argc, char** argv) {
    // Batch work needs no display; text in metafiles still needs fonts, hence a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Result<Options> parsed = parseArguments(app.arguments());
    if (!parsed) {
        // A command-line error prints its description unless it is the generic "Invalid command
        // line", then the usage, and exits with 2. Any other error number goes through fail.
        if (parsed.error().number == 2) {
            if (!parsed.error().description.startsWith(QLatin1String("Invalid")))
                std::fprintf(stderr, "%s\n", qPrintable(parsed.error().description));
            printUsage();
            return 2;
        }
        return fail(parsed.error());
    }
    const Options& options = parsed.value();

    ImagingObject object(ImagingOptions{0, false});
    if (Status s = timed("read", options.repeat,
                         [&] {
                             // options.page reaches the importer as 0 when --page was not given.
                             return object.importer().FromFile(options.input, options.page,
                                                               QStringLiteral("no undo"));
                         });
        !s)
        return fail(s.error());

    for (const tool::OperationCall& call : options.operations) {
        const QByteArray label = call.operation->name.toUtf8();
        // Without --repeat, each operation runs once on the loaded image and nothing is timed.
        if (options.repeat == 0) {
            // A single run holds no other reference to the pixels: an operation that can work
            // where they are does, and the job needs no second image.
            if (Status s = call.operation->run(object, call.arguments); !s)
                return fail(s.error());
            continue;
        }
        // Copies the result of the preceding operation before timing starts. Because this copy
        // holds a second reference to the pixels, timed runs can differ from a single run that
        // works in place.
        const Image input = object.image();
        if (Status s = timed(label.constData(), options.repeat,
                             [&] {
                                 // Every run starts from the same input image.
                                 object.images().remove(object.images().currentIndex(),
                                                        QStringLiteral("no undo"));
                                 // Removing and re-adding replaces the current image, so the
                                 // operation sees the saved input. After the last repetition the
                                 // object holds that run's result, which the next operation or the
                                 // writer then uses.
                                 object.images().add(input, 0, QStringLiteral("no undo"));
                                 return call.operation->run(object, call.arguments);
                             });
            !s)
            return fail(s.error());
    }

    // With null: the program ends after reading and the operations, with status 0.
    if (options.output == QLatin1String("null:"))
        return 0;
    if (Status s = timed("write", options.repeat,
                         [&] {
                             return object.exporter().toFile(options.output, options.formatCode,
                                                             options.quality, true);
                         });
        !s)
        return fail(s.error());
    return 0;
}
