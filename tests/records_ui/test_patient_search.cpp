/*
 * Qt Test cases for the patient search window, each on a fresh WindowsFixture with its own
 * archive. Most cases show the search without its modal loop, so that keystrokes reach the combo's
 * line edit directly and the workspace list can be read back, either as surnames or as full lines.
 * The combo's items serve as the search history, and the scripted prompts record every message
 * that a search raises. One data-driven case opens the search modally from each of its three entry
 * points through withModalSearch, while another breaks the archive in the middle of a listing by
 * renaming the table.
 */
#include "WindowsFixture.h"

#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureSurface.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "records/SearchWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include <utility>

using namespace quarzo;
using namespace quarzo::testing;

class TestPatientSearch : public QObject {
    Q_OBJECT

    // The search shown over the workspace without its modal loop, so that a test can type.
    static SearchWindow& openSearch(WindowsFixture& f) {
        // The workspace is chosen first so that its list is on screen, and show() is used instead
        // of a modal entry point, which would block the test.
        f.start().chooseWorkspace();
        f.windows().show(f.search());
        return f.search();
    }
    static QComboBox* combo(WindowsFixture& f) {
        return f.search().findChild<QComboBox*>(QStringLiteral("ComboCerca"));
    }
    static void type(WindowsFixture& f, const QString& text) {
        QTest::keyClicks(combo(f)->lineEdit(), text);
    }
    static QStringList history(WindowsFixture& f) {
        QStringList texts;
        for (int i = 0; i < combo(f)->count(); ++i)
            texts << combo(f)->itemText(i);
        return texts;
    }
    static QStringList surnamesListed(WindowsFixture& f) {
        QStringList names;
        for (int i = 0; i < f.list()->count(); ++i)
            names << f.list()->item(i)->text().section(QLatin1Char(','), 0, 0);
        return names;
    }
    static void press(WindowsFixture& f, const char* name) {
        f.search().findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

  private Q_SLOTS:
    // Qt Test calls init before every test function, so the backend requirement is checked for
    // each case.
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void layout() {
        WindowsFixture f;
        SearchWindow& search = openSearch(f);
        QCOMPARE(search.windowTitle(), QStringLiteral("Cerca paziente"));
        QVERIFY(!(search.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(search.findChild<QRadioButton*>(QStringLiteral("OptionCogno"))->isChecked());
        QCOMPARE(search.findChild<QPushButton*>(QStringLiteral("CandyHCommand2"))->text(),
                 QStringLiteral("Cerca"));
        QCOMPARE(search.findChild<QPushButton*>(QStringLiteral("CandyHCommand1"))->text(),
                 QStringLiteral("Nascondi"));
        QCOMPARE(
            search.findChild<QPushButton*>(QStringLiteral("CandyHCommand1"))->font().pointSizeF(),
            18.0);
        search.close();  // no close box: nothing happens
        QVERIFY(search.isVisible());
    }

    void searchesWhileTypingFromThreeCharacters() {
        WindowsFixture f;
        f.addPatient("Rossi", "Mario");
        f.addPatient("Grossetti", "Anna");
        f.addPatient("ROSATI", "Luca");
        f.addPatient("Bianchi", "Rosa");
        openSearch(f);
        // Two characters do not search and add nothing to the history.
        type(f, "Ro");
        QCOMPARE(f.list()->count(), 0);
        QVERIFY(history(f).isEmpty());
        type(f, "s");
        // At the third character the surname is matched anywhere and regardless of case, so
        // "Grossetti" and "ROSATI" are listed; "Bianchi Rosa" is not, because only the surname is
        // searched.
        QCOMPARE(surnamesListed(f), QStringList({"Rossi", "Grossetti", "ROSATI"}));
        QCOMPARE(history(f), QStringList({"Ros"}));
        type(f, "s");
        QCOMPARE(surnamesListed(f), QStringList({"Rossi", "Grossetti"}));
        QCOMPARE(history(f), QStringList({"Ros", "Ross"}));
        QCOMPARE(combo(f)->currentText(), QStringLiteral("Ross"));
        // Down to two characters: the list keeps its lines.
        QTest::keyClick(combo(f)->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(combo(f)->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(combo(f)->currentText(), QStringLiteral("Ro"));
        QCOMPARE(surnamesListed(f), QStringList({"Rossi", "Grossetti", "ROSATI"}));
        // Going back from "Ross" to "Ros" searches again and appends a second "Ros", so the
        // history keeps duplicates; at "Ro" no search runs and the list stays as "Ros" left it.
        QCOMPARE(history(f), QStringList({"Ros", "Ross", "Ros"}));
        QVERIFY(f.prompts().messages().isEmpty());
    }

    void theLineOfARecord() {
        WindowsFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        f.setStored(id, "Data RX", "2004-03-12");
        f.setStored(id, "Operatore", "Bianchi");
        openSearch(f);
        type(f, "oss");
        QCOMPARE(f.list()->count(), 1);
        // The stored date "2004-03-12" is shown as 12/03/2004, and "Operatore" is shown as
        // "Riferimento", followed by the ID.
        QCOMPARE(f.list()->item(0)->text(),
                 QStringLiteral("Rossi,    Mario;     Data:      12/03/2004;     Riferimento:      "
                                "Bianchi;     ID:      %1")
                     .arg(id));
    }

    void noMatch_data() {
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("message");
        // The two texts differ in their trailing spaces (one against two), and both must match
        // exactly.
        QTest::newRow("surname") << false << "Nessun cognome inizia in questo modo! ";
        QTest::newRow("name") << true << "Nessun nome inizia in questo modo!  ";
    }
    void noMatch() {
        QFETCH(bool, byName);
        QFETCH(QString, message);
        WindowsFixture f;
        f.addPatient("Rossi", "Mario");
        openSearch(f);
        if (byName)
            f.search().findChild<QRadioButton*>(QStringLiteral("OptionNome"))->click();
        type(f, "xyz");
        // Only the third character starts a search, so typing "xyz" gives exactly one message.
        QCOMPARE(f.prompts().messageTexts(), QStringList({message}));
        QCOMPARE(f.prompts().messages()[0].title, QStringLiteral(" Nessuna corrispondenza!"));
        QCOMPARE(f.prompts().messages()[0].icon, MessageIcon::Exclamation);
        QCOMPARE(f.list()->count(), 0);
    }

    void searchByName() {
        WindowsFixture f;
        f.addPatient("Rossi", "Mario");
        f.addPatient("Bianchi", "Marianna");
        f.addPatient("Verdi", "Anna");
        openSearch(f);
        f.search().findChild<QRadioButton*>(QStringLiteral("OptionNome"))->click();
        // "mar" matches the names Mario and Marianna; Anna does not match.
        type(f, "mar");
        QCOMPARE(surnamesListed(f), QStringList({"Rossi", "Bianchi"}));
    }

    void emptyTextListsEveryRecordWithASurname() {
        WindowsFixture f;
        f.addPatient("Rossi", "Mario");
        f.addPatient("", "Senza cognome");
        f.addPatient("Verdi", "Anna");
        openSearch(f);
        // "Cerca" with empty text searches anyway and records an empty entry in the history.
        press(f, "CandyHCommand2");
        QCOMPARE(surnamesListed(f), QStringList({"Rossi", "Verdi"}));  // not the reserved row
        QCOMPARE(history(f), QStringList({""}));
    }

    void anApostropheIsAnOrdinaryCharacter() {
        WindowsFixture f;
        f.addPatient("D'Amico", "Mario");
        f.addPatient("Damiani", "Anna");
        openSearch(f);
        type(f, "D'Am");
        QCOMPARE(surnamesListed(f), QStringList({"D'Amico"}));
        // No message means the apostrophe went through both searches, at "D'A" and at "D'Am",
        // without an error.
        QVERIFY(f.prompts().messages().isEmpty());
    }

    void choosingAnEarlierTextDoesNotSearch() {
        WindowsFixture f;
        f.addPatient("Rossi", "Mario");
        f.addPatient("Verdi", "Anna");
        openSearch(f);
        type(f, "ros");
        combo(f)->lineEdit()->clear();
        type(f, "ver");
        QCOMPARE(surnamesListed(f), QStringList({"Verdi"}));
        // Picking an earlier entry only puts its text in the combo; the list changes when "Cerca"
        // is pressed.
        combo(f)->setCurrentIndex(0);  // "ros" from the list
        QCOMPARE(surnamesListed(f), QStringList({"Verdi"}));
        press(f, "CandyHCommand2");
        QCOMPARE(surnamesListed(f), QStringList({"Rossi"}));
    }

    void nascondiLeavesTheLinesAndNoPatient() {
        WindowsFixture f;
        const qint64 rossi =
            f.addPatientWithImage("Rossi", "Mario", WindowsFixture::sampleImage(1));
        f.start().chooseWorkspace();
        f.panel().seekRecord(QString::number(rossi));  // its image on the record surface
        QVERIFY(f.workspace().recordPicture().hasPicture());
        // A second image is imported into the view on top of the record's own image, without being
        // stored.
        QVERIFY(
            f.workspace().view().imaging().importer().fromPicture(WindowsFixture::sampleImage(2)));
        f.windows().show(f.search());
        type(f, "ros");
        press(f, "CandyHCommand1");
        QVERIFY(!f.search().isVisible());
        QVERIFY(!f.start().isVisible());
        QVERIFY(f.workspace().isVisible());
        QCOMPARE(f.list()->count(), 1);
        QVERIFY(!f.panel().hasCurrentPatient());
        QVERIFY(f.workspace().view().isEmpty());
        QVERIFY(!f.workspace().recordPicture().hasPicture());
        QCOMPARE(f.panel().cursor().currentId(), 1);
        // The archived image is still the first one, so Nascondi did not save the imported image.
        QVERIFY(samePixels(f.storedImage(rossi), WindowsFixture::sampleImage(1)));
    }

    void historyAndOptionStayBetweenShowings() {
        WindowsFixture f;
        f.addPatient("Rossi", "Anna");
        openSearch(f);
        f.search().findChild<QRadioButton*>(QStringLiteral("OptionNome"))->click();
        type(f, "ann");
        press(f, "CandyHCommand1");
        QCOMPARE(f.list()->count(), 1);
        f.windows().show(f.search());  // showing it again empties the list
        QCOMPARE(f.list()->count(), 0);
        QCOMPARE(history(f), QStringList({"ann"}));
        QVERIFY(f.search().findChild<QRadioButton*>(QStringLiteral("OptionNome"))->isChecked());
    }

    // The archive fails in the middle of a listing (the table goes away after the first line):
    // the listing ends with one message about the search, and the lines listed stay, each once.
    // More patients than a server cursor reads ahead, so that its reads fail too.
    void aListingThatTheArchiveBreaksOffEndsWithOneMessage() {
        WindowsFixture f;
        constexpr int kPatients = 300;
        // The 300 inserts run inside one transaction and are committed together.
        QVERIFY(f.sql().execute(QStringLiteral("BEGIN")));
        for (int i = 0; i < kPatients; ++i)
            f.addPatient(QStringLiteral("Rossi"), QStringLiteral("Paziente %1").arg(i));
        QVERIFY(f.sql().execute(QStringLiteral("COMMIT")));
        openSearch(f);
        bool broken = false;
        // rowsInserted first fires once the listing has put in its first line; std::exchange lets
        // the rename run only once, so every later read from the table fails.
        connect(f.list()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (!std::exchange(broken, true))
                QVERIFY(f.sql().execute(
                    QStringLiteral("ALTER TABLE \"Pazienti\" RENAME TO \"PazientiAltrove\"")));
        });
        combo(f)->setEditText(QStringLiteral("Rossi"));
        press(f, "CandyHCommand2");
        QVERIFY(broken);

        const int listed = f.list()->count();
        // At least the first line must stay, and the listing must not reach every patient.
        QVERIFY2(listed >= 1 && listed < kPatients, qPrintable(QString::number(listed)));
        QSet<QString> lines;
        for (int i = 0; i < listed; ++i)
            lines.insert(f.list()->item(i)->text());
        // The set is as large as the list only if no line was listed twice.
        QCOMPARE(lines.size(), listed);
        QCOMPARE(f.prompts().messages().size(), 1);
        const MessageRequest& message = f.prompts().messages().first();
        QCOMPARE(message.icon, MessageIcon::Critical);
        QVERIFY2(message.text.startsWith(QStringLiteral(
                     "La ricerca dei pazienti si è interrotta: l'archivio non ha risposto.")),
                 qPrintable(message.text));
        // The message must mention the list ("nell'elenco") and must not mention changes
        // ("modifiche").
        QVERIFY2(message.text.contains(QStringLiteral("nell'elenco")) &&
                     !message.text.contains(QStringLiteral("modifiche")),
                 qPrintable(message.text));
        // With the table's name restored, a new "Cerca" lists all 300 patients.
        QVERIFY(f.sql().execute(
            QStringLiteral("ALTER TABLE \"PazientiAltrove\" RENAME TO \"Pazienti\"")));
        press(f, "CandyHCommand2");  // "Cerca" again, the archive back
        QCOMPARE(f.list()->count(), kPatients);
    }

    void shownModallyFromTheThreePlaces_data() {
        QTest::addColumn<int>("from");
        QTest::newRow("start screen") << 0;
        QTest::newRow("card") << 1;
        QTest::newRow("workspace") << 2;
    }
    void shownModallyFromTheThreePlaces() {
        QFETCH(int, from);
        WindowsFixture f;
        f.addPatient("Rossi", "Mario");
        if (from == 1) {
            // Four card fields are filled, so that the search opens over a card holding typed
            // data.
            f.start().chooseNewRecord();
            QTest::keyClicks(f.cardField(1), "Verdi");
            QTest::keyClicks(f.cardField(2), "Anna");
            QTest::keyClicks(f.cardField(9), "Neri");
            QTest::keyClicks(f.cardField(7), "1 1 2020");
        } else if (from == 2) {
            f.start().chooseWorkspace();
        }
        const auto open = [&] {
            if (from == 0)
                f.start().chooseSearch();
            else if (from == 1)
                f.card().pressToolbarButton("Cerca");
            else
                f.clickWorkspaceButton("lvButtons_H4");
        };
        f.withModalSearch(open, [&] {
            // Whatever the place it is opened from, the workspace is shown behind the search, and
            // the start screen and the card are hidden.
            QVERIFY(f.workspace().isVisible());
            QVERIFY(!f.start().isVisible());
            QVERIFY(!f.card().isVisible());
            type(f, "ros");
            QCOMPARE(f.list()->count(), 1);
            // Nascondi is pressed here, so withModalSearch does not need to hide the search
            // itself.
            press(f, "CandyHCommand1");
        });
        QVERIFY(f.workspace().isVisible());
        QCOMPARE(f.list()->count(), 1);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestPatientSearch)
#include "test_patient_search.moc"
