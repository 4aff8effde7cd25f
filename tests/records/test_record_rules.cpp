/*
 * Exercises the record rules: whether a typed text reads as a number or as a card date, the
 * completeness checks with the one message each failing check shows, and the validation of four
 * line edits that empties failing boxes and moves the focus. Each test function first checks that
 * the backend is available. Tests that touch dates or prompts build an ArchiveFixture, whose
 * prompt record collects every message the rules ask to show. That way the title, icon, buttons
 * and text can be compared after the call.
 */
#include "ArchiveFixture.h"

#include "records/data/RecordRules.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace quarzo;
using namespace quarzo::recordrules;
using namespace quarzo::testing;

class TestRecordRules : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test calls init before every test function, so the backend requirement is checked before
    // each one, data rows included.
    void init() { QUARZO_REQUIRE_BACKEND(); }

    // Rows are read with the Italian locale, where a dot groups thousands and a comma marks
    // decimals, so "1.000,25" is a number. Blanks are allowed only around the text, and a sign,
    // separator or exponent with no digits is refused.
    void numbersAsAWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("digits") << "12" << true;
        QTest::newRow("blanks around") << "  12 " << true;
        QTest::newRow("minus") << "-3" << true;
        QTest::newRow("plus") << "+4" << true;
        QTest::newRow("thousands") << "1.000" << true;
        QTest::newRow("decimal comma") << "3,5" << true;
        QTest::newRow("both separators") << "1.000,25" << true;
        QTest::newRow("exponent") << "1e5" << true;
        QTest::newRow("signed exponent") << "2,5E-3" << true;
        QTest::newRow("letters and digits") << "Rossi2" << false;
        QTest::newRow("digits then letter") << "12a" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("exponent alone") << "e5" << false;
        QTest::newRow("exponent without digits") << "1e" << false;
        QTest::newRow("separator alone") << "," << false;
        QTest::newRow("sign alone") << "+" << false;
        QTest::newRow("blank inside") << "1 2" << false;
        QTest::newRow("apostrophe") << "O'Neil" << false;
    }
    void numbersAsAWhole() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        // The locale is passed in rather than taken from the machine, so the rows give the same
        // result anywhere.
        QCOMPARE(readsAsNumber(text, QLocale(QLocale::Italian, QLocale::Italy)), number);
    }

    // With the US English locale the roles of dot and comma swap, so "1.000,5", a number in
    // Italian, is refused here.
    void numbersFollowTheLocaleSeparators() {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QVERIFY(readsAsNumber(u"3.5", english));
        QVERIFY(readsAsNumber(u"1,000.5", english));
        QVERIFY(!readsAsNumber(u"1.000,5", english));
    }

    // A card date is day, month and an optional year, separated by blanks or slashes; more than
    // three parts are refused. The day must exist in that month, so 29 February passes in 2004 and
    // fails in 2005.
    void datesByTheCardRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("date");
        QTest::newRow("3 1 90") << "3 1 90" << true;
        QTest::newRow("day and month") << "5 6" << true;
        QTest::newRow("leap day") << "29 02 2004" << true;
        QTest::newRow("31 February") << "31 02 2004" << false;
        QTest::newRow("29 February, no leap year") << "29 02 2005" << false;
        QTest::newRow("short form") << "03/01/1990" << true;
        QTest::newRow("words") << "ieri" << false;
        QTest::newRow("four parts") << "1 2 3 4" << false;
        QTest::newRow("month 13") << "1 13 2000" << false;
    }
    void datesByTheCardRules() {
        QFETCH(QString, text);
        QFETCH(bool, date);
        ArchiveFixture f;  // fixes today
        QCOMPARE(readsAsDate(text), date);
    }

    // The check enum travels as an int so it fits a data column, and the same int later indexes
    // the expected message.
    void completenessChecks_data() {
        QTest::addColumn<int>("check");
        QTest::addColumn<QStringList>("texts");  // surname, name, birth, archive, reference
        QTest::addColumn<bool>("complete");
        const QStringList all{"Rossi", "Mario", "3 1 90", "13/12/2026", "Bianchi"};
        const int four = int(CompletenessCheck::FourFields);
        const int two = int(CompletenessCheck::TwoFields);
        const int extended = int(CompletenessCheck::Extended);
        QTest::newRow("four: all") << four << all << true;
        QTest::newRow("four: no reference")
            << four << QStringList{"Rossi", "Mario", "", "13/12/2026", ""} << false;
        QTest::newRow("four: no archive date")
            << four << QStringList{"Rossi", "Mario", "3 1 90", "", "Bianchi"} << false;
        // A blank counts as filled, so the check tests for empty text, not trimmed text; the birth
        // date is empty here too, so the four-field check does not require it.
        QTest::newRow("four: blanks count as filled")
            << four << QStringList{" ", " ", "", " ", " "} << true;
        QTest::newRow("two: names only")
            << two << QStringList{"Rossi", "Mario", "", "", ""} << true;
        QTest::newRow("two: no name") << two << QStringList{"Rossi", "", "", "", ""} << false;
        QTest::newRow("two: no surname") << two << QStringList{"", "Mario", "", "", ""} << false;
        // Extended fails even with all five texts, because completenessChecks always builds the
        // card's sixth text as a null string.
        QTest::newRow("extended: the marker is never filled") << extended << all << false;
    }
    void completenessChecks() {
        QFETCH(int, check);
        QFETCH(QStringList, texts);
        QFETCH(bool, complete);
        ArchiveFixture f;
        const CardTexts card{texts[0], texts[1], texts[2], texts[3], texts[4], QString()};
        QCOMPARE(requireComplete(CompletenessCheck(check), card), complete);
        // A passing check must show no message at all; a failing one shows exactly one.
        if (complete) {
            QVERIFY(f.prompts().messages().isEmpty());
            return;
        }
        QCOMPARE(f.prompts().messages().size(), 1);
        const MessageRequest& shown = f.prompts().messages()[0];
        QCOMPARE(shown.title, QStringLiteral("Richiesta dati"));
        QCOMPARE(shown.icon, MessageIcon::Exclamation);
        QCOMPARE(shown.buttons, MessageButtons::Ok);
        const QString expected[] = {
            "Raccolta dei dati indispensabili non completa!  I campi obbligatori sono: nome, "
            "cognome, data di archiviazione dell'immagine, riferimento.",
            "Raccolta dei dati indispensabili non completa!  I campi obbligatori sono: nome, "
            "cognome.",
            "Raccolta dei dati indispensabili non completa!"};
        // This lookup holds only while FourFields, TwoFields and Extended convert to 0, 1 and 2,
        // the order of the messages in the array.
        QCOMPARE(shown.text, expected[check]);
    }

    // Real line edits in a shown, active window are needed, because the test reads which box got
    // the focus and hasFocus reports that only for an active window.
    void validationRunsTheFourRulesInOrder() {
        ArchiveFixture f;
        QWidget card;
        auto* layout = new QVBoxLayout(&card);
        QLineEdit* boxes[4];
        for (QLineEdit*& box : boxes)
            layout->addWidget(box = new QLineEdit(&card));
        card.show();
        card.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        const CardBoxes card4{boxes[0], boxes[1], boxes[2], boxes[3]};

        boxes[0]->setText(" 12 ");
        boxes[1]->setText("Rossi2");
        boxes[2]->setText("31 02 2004");
        boxes[3]->setText("31 02 2004");
        // Box 0 holds a number and boxes 2 and 3 hold an impossible date, so three rules fail.
        // "Rossi2" mixes letters and digits, which is no number, so box 1 passes. The result is
        // the count of failing boxes, and the messages come in box order.
        QCOMPARE(validateCardFields(card4), 3);
        QCOMPARE(f.prompts().messageTexts(),
                 (QList<QString>{"I caratteri immessi non sono validi!",
                                 "Data errata!  Digita ad es.: 3 1 90,  la formattazione "
                                 "avverrà automaticamente. ",
                                 "Data non corretta "}));
        for (const MessageRequest& m : f.prompts().messages()) {
            QCOMPARE(m.title, QStringLiteral("Quarzo"));
            QCOMPARE(m.icon, MessageIcon::None);
            QCOMPARE(m.buttons, MessageButtons::Ok);
        }
        // Failing boxes are emptied, and the one that passed keeps its text.
        QVERIFY(boxes[0]->text().isEmpty());
        QCOMPARE(boxes[1]->text(), QStringLiteral("Rossi2"));
        QVERIFY(boxes[2]->text().isEmpty());
        QVERIFY(boxes[3]->text().isEmpty());
        QVERIFY(boxes[3]->hasFocus());  // the last failing box

        // The record is cleared so the second call's messages are compared alone; boxes 0 and 2,
        // emptied above, now pass because they are empty.
        f.prompts().clearRecord();
        // "-7" reads as a number, so box 1 now fails the rule that box 0 failed before, while "3 1
        // 90" is a valid card date.
        boxes[1]->setText("-7");
        boxes[3]->setText("3 1 90");
        QCOMPARE(validateCardFields(card4), 1);
        QCOMPARE(f.prompts().messageTexts(),
                 QList<QString>{QStringLiteral("I caratteri immessi non sono validi!")});
        QVERIFY(boxes[1]->hasFocus());
        // A passing box keeps its text even when another box fails.
        QCOMPARE(boxes[3]->text(), QStringLiteral("3 1 90"));
    }
};

QTEST_MAIN(TestRecordRules)
#include "test_record_rules.moc"
