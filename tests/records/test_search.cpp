/*
 * Checks the patient search end to end. WildcardPattern is tested on QString and on raw UTF-8
 * bytes. The patientsearch sources run through a DataCursor on a fixture archive, with checks that
 * typed quotes, SQL and LIKE signs stay plain text. The list line is built from the current row
 * and its ID taken back from it. A new record source takes effect only at the next refresh. Most
 * tests compare the ordered surnames that the local search helper collects from the cursor.
 */
#include "ArchiveFixture.h"

#include "core/Regional.h"
#include "records/data/DataCursor.h"
#include "records/data/PatientListLine.h"
#include "records/data/WildcardPattern.h"

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// The search window's loop: refresh on the source, read the surnames until end-of-rows.
QStringList search(DataCursor& cursor, const RecordSource& source, const char* field = "Cognome") {
    // Setting the source alone changes nothing the cursor shows until refresh, as
    // theSourceChangesOnlyAtTheNextRefresh checks.
    cursor.setRecordSource(source);
    QStringList found;
    // A failed step turns into a one-entry marker list, so QCOMPARE prints it against the expected
    // surnames.
    if (!cursor.refresh().ok())
        return {QStringLiteral("<failed>")};
    // The row is read before moving, and an empty result starts at end-of-rows, so no match gives
    // an empty list.
    while (!cursor.isEof()) {
        found << cursor.value(QString::fromLatin1(field)).toString();
        if (!cursor.moveNext().ok())
            return {QStringLiteral("<failed>")};
    }
    return found;
}

}  // namespace

class TestSearch : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    // A star matches any run and a question mark exactly one character. Case is folded, accented
    // capitals included, but an accented letter never equals its plain one. Percent, underscore
    // and brackets are literal, and without stars the whole text must match.
    void patterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("match");
        QTest::newRow("contains") << "*Ros*"
                                  << "Di Rosa" << true;
        QTest::newRow("case") << "*ros*"
                              << "ROSSI" << true;
        QTest::newRow("accented case") << "*Nicolò*"
                                       << "NICOLÒ" << true;
        QTest::newRow("accent is not another letter") << "*Nicolo*"
                                                      << "Nicolò" << false;
        QTest::newRow("apostrophe") << "*D'Am*"
                                    << "D'Amico" << true;
        QTest::newRow("question mark: exactly one character") << "*R?ss*"
                                                              << "Rosa" << false;
        QTest::newRow("question mark matches") << "*R?ss*"
                                               << "Rossi" << true;
        QTest::newRow("star inside") << "*Ma*ni*"
                                     << "Mancini" << true;
        QTest::newRow("no match") << "*Ros*"
                                  << "Bianchi" << false;
        QTest::newRow("percent is literal") << "*a%b*"
                                            << "axxb" << false;
        QTest::newRow("percent matches itself") << "*a%b*"
                                                << "la%bella" << true;
        QTest::newRow("underscore is literal") << "*a_b*"
                                               << "axb" << false;
        QTest::newRow("bracket is literal") << "*[a]*"
                                            << "a" << false;
        // Two stars match the empty text, since each may match nothing.
        QTest::newRow("empty text, any run") << "**"
                                             << "" << true;
        QTest::newRow("emoji") << "*😀*"
                               << "Rossi 😀" << true;
        // The first try matches "aa" from the first a but then meets an a instead of b, so
        // matching must restart from a later a; it succeeds from the third.
        QTest::newRow("backtracking") << "*aab*"
                                      << "aaaab" << true;
        QTest::newRow("whole pattern without stars") << "Rossi"
                                                     << "Rossini" << false;
    }
    void patterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, match);
        const WildcardPattern p(pattern);
        QCOMPARE(p.matches(text), match);
        // Both entry points get the same row; the UTF-8 one gets bytes and a length, so Ò and the
        // emoji must count as single characters there too.
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(p.matchesUtf8(utf8.constData(), int(utf8.size())), match);
    }

    // Matches come back in insertion order, not sorted: Rossi, DI ROSA and Carosello were added
    // first, third and sixth.
    void surnameSearchListsMatchesInTableOrder() {
        ArchiveFixture f;
        f.addPatient("Rossi", "Mario");
        f.addPatient("Bianchi", "Rosa");
        f.addPatient("DI ROSA", "Anna");
        f.addPatient("Nicolò", "Luca");
        f.addPatient("D'Amico", "Rossella");
        f.addPatient("Carosello", "Nicolò");
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        QCOMPARE(search(cursor, patientsearch::surnameContains("ros")),
                 (QStringList{"Rossi", "DI ROSA", "Carosello"}));
        QCOMPARE(search(cursor, patientsearch::surnameContains("NICOLÒ")), QStringList{"Nicolò"});
        QCOMPARE(search(cursor, patientsearch::surnameContains("D'Am")), QStringList{"D'Amico"});
        QCOMPARE(search(cursor, patientsearch::surnameContains("R?ss")), QStringList{"Rossi"});
        QCOMPARE(search(cursor, patientsearch::nameContains("ros"), "Nome"),
                 (QStringList{"Rosa", "Rossella"}));
        // The field name is given in lower case here and still reads the surname column, so value
        // lookup by name ignores case.
        QCOMPARE(search(cursor, patientsearch::nameContains("nicolò"), "cognome"),
                 QStringList{"Carosello"});
    }

    void anEmptySearchTextFindsEveryRowThatHasASurname() {
        ArchiveFixture f;
        f.addPatient("Rossi");
        f.addPatient("", "Senza cognome");
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        // The reserved record's surname is null and matches no pattern; an empty surname
        // matches, and the search window skips it.
        QCOMPARE(search(cursor, patientsearch::surnameContains("")), (QStringList{"Rossi", ""}));
    }

    // No match must set both Bof and Eof, the state the search loop relies on to stop at once.
    void noMatchGivesAnEmptySourceWithBothFlags() {
        ArchiveFixture f;
        f.addPatient("Rossi");
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        cursor.setRecordSource(patientsearch::surnameContains("zzz"));
        QVERIFY(cursor.refresh().ok());
        QVERIFY(cursor.isBof() && cursor.isEof());
    }

    void typedSqlIsOnlyText() {
        ArchiveFixture f;
        f.addPatient("Rossi");
        f.addPatient("x' OR '1'='1");
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        // The typed statement finds nothing, and the typed quote trick finds only the row whose
        // surname holds those very characters.
        QCOMPARE(search(cursor, patientsearch::surnameContains("'; DROP TABLE Pazienti; --")),
                 QStringList());
        QCOMPARE(search(cursor, patientsearch::surnameContains("' OR '1'='1")),
                 QStringList{"x' OR '1'='1"});
        // The fixture's reserved record plus the two added rows: still three rows, so no typed
        // text changed the table.
        QCOMPARE(f.rowCount(), 3);
    }

    void signsInTheSearchTextAreOnlyText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("percent") << "50%" << QStringList{"Sconto 50%"};
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
        QTest::newRow("backslash") << "c\\d" << QStringList{"c\\d"};
        QTest::newRow("quotes") << "O'Ne" << QStringList{"O'Neil"};
        QTest::newRow("double quotes") << "\"x\"" << QStringList{"Il \"x\" di"};
        // A typed star stays a wildcard, so "a*b" finds a_b, axxb and a%b but not c\d or cd.
        QTest::newRow("star is a wildcard") << "a*b" << QStringList{"a_b", "axxb", "a%b"};
        QTest::newRow("question mark is one character") << "a?b" << QStringList{"a_b", "a%b"};
        QTest::newRow("percent is no wildcard") << "a%b" << QStringList{"a%b"};
        QTest::newRow("statement") << "x'); DELETE FROM \"Pazienti\"; --" << QStringList{};
        // Case folding covers accented capitals, so NICOLÒ finds the lower-case surname.
        QTest::newRow("accented capital") << "NICOLÒ" << QStringList{"nicolò"};
        // A NUL (from a paste) is left out, as it is from stored texts: it neither ends the
        // pattern (which would list every row) nor matches nothing.
        QTest::newRow("NUL before the text")
            << QChar(u'\0') + QStringLiteral("zzz") << QStringList{};
        QTest::newRow("NUL inside the text")
            << QStringLiteral("Sco") + QChar(u'\0') + QStringLiteral("nto 50")
            << QStringList{"Sconto 50%", "Sconto 500"};
    }
    void signsInTheSearchTextAreOnlyText() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        ArchiveFixture f;
        // Ten surnames plus the reserved record give the 11 rows checked after each search.
        for (const char* surname : {"Sconto 50%", "Sconto 500", "a_b", "axxb", "a%b", "c\\d", "cd",
                                    "O'Neil", "Il \"x\" di", "nicolò"})
            f.addPatient(QString::fromUtf8(surname));
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        QCOMPARE(search(cursor, patientsearch::surnameContains(typed)), found);
        QCOMPARE(f.rowCount(), 11);
    }

    // The ID is taken back as the last five characters of the line. Because the line ends with the
    // ID after blanks, 15 comes back as three blanks and 15, and 123456 loses its first digit.
    void listLinesAndTheIdTakenBackFromThem_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("idText");
        QTest::newRow("two digits") << qint64(15) << "   15";
        QTest::newRow("five digits") << qint64(99999) << "99999";
        QTest::newRow("six digits: the last five") << qint64(123456) << "23456";
    }
    void listLinesAndTheIdTakenBackFromThem() {
        QFETCH(qint64, id);
        QFETCH(QString, idText);
        ArchiveFixture f;
        // The ID is set explicitly so the row can carry large values; the next insert without an
        // ID then gets id + 1, as the second line expects.
        TestStatement insert;
        QVERIFY(
            insert
                .prepare(f.sql(),
                         "INSERT INTO \"Pazienti\" (\"ID\", \"cognome\", \"Nome\", \"Data RX\", "
                         "\"Operatore\") VALUES (?1, 'Rossi', 'Mario', '2004-03-12', "
                         "'Bianchi')")
                .ok());
        insert.bind(1, id);
        QVERIFY(insert.run().ok());
        QVERIFY(f.sql().execute("INSERT INTO \"Pazienti\" (\"cognome\") VALUES ('Rossini')").ok());
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        cursor.setRecordSource(patientsearch::surnameContains("Ross"));
        QVERIFY(cursor.refresh().ok());
        // The line joins surname, name, the date in the regional short form, the operator under
        // Riferimento, and the ID, each with fixed spacing; a row with nulls keeps every label
        // with nothing after it.
        const QString line = patientlist::lineOf(cursor);
        QCOMPARE(line, QStringLiteral("Rossi,    Mario;     Data:      ") +
                           shortDate(QDate(2004, 3, 12)) +
                           QStringLiteral(";     Riferimento:      Bianchi;     ID:      ") +
                           QString::number(id));
        QCOMPARE(patientlist::idTextOf(line), idText);
        QVERIFY(cursor.moveNext().ok());
        QCOMPARE(
            patientlist::lineOf(cursor),
            QStringLiteral("Rossini,    ;     Data:      ;     Riferimento:      ;     ID:      ") +
                QString::number(id + 1));
    }

    // After the source is switched to the whole table, the cursor still walks the old search
    // result, so moveFirst lands on Bianchi. Only refresh moves it to the first table row, ID 1.
    void theSourceChangesOnlyAtTheNextRefresh() {
        ArchiveFixture f;
        f.addPatient("Rossi");
        f.addPatient("Bianchi");
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        QCOMPARE(search(cursor, patientsearch::surnameContains("Bian")), QStringList{"Bianchi"});
        cursor.setRecordSource(RecordSource::table());
        QVERIFY(cursor.moveFirst().ok());
        QCOMPARE(cursor.value(u"Cognome").toString(), QStringLiteral("Bianchi"));
        QVERIFY(cursor.refresh().ok());
        QCOMPARE(cursor.currentId(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
