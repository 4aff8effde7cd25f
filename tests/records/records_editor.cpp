// Another workstation: opens a cursor on the archive, types a value into one field of a record
// and writes it. Prints the data errors it meets; exits 0 when the write went through.
//   records_editor <archive> <ID> <field> <value>

#include "records/data/DataCursor.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

using namespace quarzo;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    QLineEdit box;
    DataCursor cursor;
    cursor.setDatabaseName(args[1]);
    cursor.bindTextBox(&box, args[3]);
    QObject::connect(&cursor, &DataCursor::dataError, [](const Error& error) {
        std::printf("%s\n", error.description.toUtf8().constData());
    });
    if (!cursor.setIndex(QStringLiteral("PrimaryKey")) ||
        !cursor.seek(QStringLiteral("="), args[2]))
        return 1;
    box.setText(args[4]);
    return cursor.update() ? 0 : 1;
}
