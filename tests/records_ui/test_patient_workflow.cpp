/*
 * Drives the everyday path through the real windows held by WindowsFixture. The start screen opens
 * a new record card, and the typed fields plus the mouse-filled date become a stored record.
 * "Camera" hands that record to the workspace, where an image file is opened and saved, and "Menu"
 * returns to the start screen. A modal search then lists the record again, and choosing its line
 * must bring back the same picture, notes and ID without any message.
 */
#include "WindowsFixture.h"

#include "app/ChoiceLabel.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "records/SearchWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

using namespace quarzo;
using namespace quarzo::testing;

class TestPatientWorkflow : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    // The road of every day: a new record with an image, then finding it again.
    void newRecordWithImageThenFindItAgain() {
        WindowsFixture f;
        const QImage radiograph = WindowsFixture::sampleImage(9, 40, 30);
        const QString file = f.saveImageFile(radiograph, "radiografia.png");
        // A second patient whose surname does not contain the search text "ssi", so the single hit
        // expected later shows that the search filters instead of listing every record.
        f.addPatient("Rossetti", "Anna");

        QTest::mouseClick(f.start().findChild<ChoiceLabel*>(QStringLiteral("lblNuovo")),
                          Qt::LeftButton);
        RecordCardWindow& card = f.card();
        QVERIFY(card.isVisible());
        QTest::keyClicks(f.cardField(1), "Rossi");
        QTest::keyClicks(f.cardField(2), "Mario");
        QTest::keyClicks(f.cardField(9), "Bianchi");
        QTest::keyClicks(card.findChild<QTextEdit*>(QStringLiteral("RichTextBox1")), "Carie 36");
        // A plain mouse move over an empty part of the card fills the empty archiving date, one of
        // the fields the card needs before "Camera" hands the record on.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 200), card.mapToGlobal(QPointF(5, 200)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&card, &move);  // the archiving date is today
        QCOMPARE(f.cardField(7)->text(), QStringLiteral("13/12/2026"));
        const qint64 id = f.cardField(0)->text().toLongLong();

        card.pressToolbarButton("Camera");
        QVERIFY(f.workspace().isVisible());
        QVERIFY(f.panel().hasCurrentPatient());

        f.prompts().fileNext(file);
        QVERIFY(f.workspace().openFile());
        f.panel().StoreRecordImage();  // "Salva"
        f.clickWorkspaceButton("lvButtons_H19");
        QVERIFY(f.start().isVisible());

        // The search window is modal: the first callback opens it, and the second runs while it is
        // open, types the text and starts the search.
        f.withModalSearch(
            [&] {
                QTest::mouseClick(f.start().findChild<ChoiceLabel*>(QStringLiteral("lblCerca")),
                                  Qt::LeftButton);
            },
            [&] {
                auto* combo = f.search().findChild<QComboBox*>(QStringLiteral("ComboCerca"));
                QTest::keyClicks(combo->lineEdit(), "ssi");
                f.search().findChild<QPushButton*>(QStringLiteral("CandyHCommand1"))->click();
            });
        QCOMPARE(f.list()->count(), 1);
        QVERIFY(f.list()->item(0)->text().startsWith(QStringLiteral("Rossi,    Mario;")));
        // Listing lines loads no record into the view; only choosing a line does.
        QVERIFY(f.workspace().view().isEmpty());

        f.clickLine(0);
        QVERIFY(f.panel().hasCurrentPatient());
        QVERIFY(samePixels(f.workspace().view().picture(), radiograph));
        QCOMPARE(f.workspace().findChild<QTextEdit*>(QStringLiteral("RichTextBox1"))->toPlainText(),
                 QStringLiteral("Carie 36"));
        QCOMPARE(f.workspace().findChild<QLineEdit*>(QStringLiteral("Tid"))->text(),
                 QString::number(id));
        // The picture stored under the record's ID, not only the one on screen, must match the
        // file's pixels.
        QVERIFY(samePixels(f.storedImage(id), radiograph));
        QVERIFY(f.prompts().messages().isEmpty());
    }
};

QTEST_MAIN(TestPatientWorkflow)
#include "test_patient_workflow.moc"
