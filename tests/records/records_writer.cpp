// Writes one record again and again through a data cursor, as the workspace does: texts and
// a large picture. Prints "wrote <generation>" after each write is committed. The reliability
// test kills it at random moments.
//   records_writer <Quarzo.mdb> <ID> <first generation> <count>

#include "GenerationRecord.h"

#include "records/data/DataCursor.h"
#include "records/data/PictureSurface.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>

#include <cstdio>

using namespace quarzo;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const QString id = args[2];
    const int first = args[3].toInt();
    const int count = args[4].toInt();

    QLineEdit surname, name, address;
    QTextEdit notes;
    PictureSurface picture;
    DataCursor cursor;
    cursor.setDatabaseName(args[1]);
    cursor.bindTextBox(&surname, u"cognome");
    cursor.bindTextBox(&name, u"Nome");
    cursor.bindTextBox(&address, u"Indirizzo");
    cursor.bindNotes(&notes, u"Diario clinico");
    cursor.bindPicture(&picture, u"TeleRX");
    if (!cursor.setIndex(QStringLiteral("PrimaryKey")))
        return 1;
    for (int generation = first; generation < first + count; ++generation) {
        if (!cursor.seek(QStringLiteral("="), id))
            return 1;
        const generationrecord::Texts texts = generationrecord::texts(generation);
        surname.setText(texts.surname);
        name.setText(texts.name);
        address.setText(texts.address);
        notes.setPlainText(texts.notes);
        picture.setPicture(generationrecord::picture(generation));
        if (!cursor.moveFirst())
            return 1;
        std::printf("wrote %d\n", generation);
        std::fflush(stdout);
    }
    return 0;
}
