// Writes the files that once exhausted the reader, for measuring it from the shell:
//   make_reader_files DIR
// DIR/pages-65536.tif (65,536 pages of 1 x 1), DIR/screen-16000.gif (16000 x 16000 screen, four
// 1 x 1 frames in its corners), DIR/pages-12x8000.tif (12 deflate pages of 8000 x 8000 RGB),
// DIR/pages-1000.tif (1,000 pages of 64 x 64, for page 5 against page 500).
#include "FileBuilders.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace quarzo::testfiles;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reader_files DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"pages-65536.tif", manyPagesTiff()},
        {"screen-16000.gif", giantScreenGif()},
        {"pages-12x8000.tif", giantPagesTiff()},
        {"pages-1000.tif", numberedPagesTiff(1000, 64)},
    };
    for (const auto& file : files) {
        QFile out(dir.filePath(QString::fromLatin1(file.name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s  %lld bytes\n", qPrintable(out.fileName()), qlonglong(file.bytes.size()));
    }
    return 0;
}
