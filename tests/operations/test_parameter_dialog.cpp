/*
 * Qt Test cases for ParameterDialog on its own: how its rows are laid out in twips as controls are
 * added, which widget each control kind creates, and how row indices are shared across kinds.
 * Further cases cover when ControlChanged is raised, which ways of closing count as cancelled, and
 * how workspace rules keyed by dialog caption react to changes. Most cases build the dialog
 * directly; the last starts an application to obtain a workspace window.
 */
#include "app/Application.h"
#include "app/WindowRegistry.h"
#include "core/Twips.h"
#include "operations/ParameterDialog.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "workspace/WorkspaceWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include "support/TestFolder.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace quarzo;

namespace {
int bottomOf(const QLabel* label) {
    // Bottom edge in pixels, used as the base for the next row's offset.
    return label->y() + label->height();
}
}  // namespace

class TestParameterDialog : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void heightFollowsTheLastLabel() {
        ParameterDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Nuova immagine"));
        dialog.AddControl(QStringLiteral("Larghezza:"), 640, ParameterDialog::Text);
        // The first label sits 360 twips down, and each later label sits 190 twips below the
        // bottom of the one before.
        QCOMPARE(dialog.lblLabel(0)->y(), twipsY(360));
        QCOMPARE(dialog.txtText(0)->y(), twipsY(300));  // row 0's box sits above its label
        // Height is the last label's bottom plus 190 plus 735 twips, so it grows with every row
        // added.
        QCOMPARE(dialog.height(), bottomOf(dialog.lblLabel(0)) + twipsY(190) + twipsY(735));

        dialog.AddControl(QStringLiteral("Altezza:"), 480, ParameterDialog::Text);
        QCOMPARE(dialog.lblLabel(1)->y(), bottomOf(dialog.lblLabel(0)) + twipsY(190));
        // From row 1 on, the box is level with its label.
        QCOMPARE(dialog.txtText(1)->y(), dialog.lblLabel(1)->y());
        QCOMPARE(dialog.height(), bottomOf(dialog.lblLabel(1)) + twipsY(190) + twipsY(735));
        // The width stays fixed at 5415 twips whatever the rows, and picBottom ends exactly at the
        // dialog's bottom.
        QCOMPARE(dialog.width(), twipsX(5415));
        const QWidget* bottom = dialog.findChild<QWidget*>(QStringLiteral("picBottom"));
        QCOMPARE(bottom->y() + bottom->height(), dialog.height());
        // The number 640 is shown as the text "640".
        QCOMPARE(dialog.txtText(0)->text(), QStringLiteral("640"));
    }

    void checkAndOptionRowsHideTheirLabelButKeepItsPlace() {
        ParameterDialog dialog;
        dialog.AddControl(QStringLiteral("A:"), QStringLiteral("1"), ParameterDialog::Text);
        dialog.AddControl(QStringLiteral("Rispetta le proporzioni:"), true, ParameterDialog::Check);
        dialog.AddControl(QStringLiteral("Opzione"), false, ParameterDialog::Option);
        dialog.AddControl(QStringLiteral("B:"), QStringLiteral("2"), ParameterDialog::Text);
        // show() is needed for the visibility checks, since an unshown dialog's children all
        // report isVisible() false.
        dialog.show();
        QVERIFY(!dialog.lblLabel(1)->isVisible());
        QVERIFY(!dialog.lblLabel(2)->isVisible());
        QCOMPARE(dialog.chkCheck(1)->text(), QStringLiteral("Rispetta le proporzioni:"));
        QVERIFY(dialog.chkCheck(1)->isChecked());
        QCOMPARE(dialog.optOption(2)->text(), QStringLiteral("Opzione"));
        // Hidden labels still take their place, so spacing continues from their geometry.
        QCOMPARE(dialog.lblLabel(3)->y(), bottomOf(dialog.lblLabel(2)) + twipsY(190));
        QCOMPARE(dialog.lblLabel(2)->y(), bottomOf(dialog.lblLabel(1)) + twipsY(190));
        // Indices are shared: row 1 is a check box, so there is no text box 1.
        QVERIFY(!dialog.txtText(1));
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("chkCheck(1)")));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("txtText(3)")));
        // checkValue gives 1 for a checked box, and optionValue gives a bool.
        QCOMPARE(dialog.checkValue(1), 1);
        QCOMPARE(dialog.optionValue(2), false);
    }

    void controlChangedRules() {
        ScriptedPrompts prompts;
        // Installed so the colour button's chooser takes its answer from colorNext rather than
        // opening a window.
        installPrompts(&prompts);
        ParameterDialog dialog;
        QSignalSpy changed(&dialog, &ParameterDialog::ControlChanged);
        dialog.AddControl(QStringLiteral("T:"), QStringLiteral("5"), ParameterDialog::Text);
        dialog.AddControl(QStringLiteral("C:"), 0x00FFFFFFu, ParameterDialog::ColorButton);
        dialog.AddControl(QStringLiteral("L:"), 0, ParameterDialog::List);
        dialog.cmbCombo(2)->addItems({QStringLiteral("a"), QStringLiteral("b")});
        dialog.AddControl(QStringLiteral("K"), false, ParameterDialog::Check);
        dialog.AddControl(QStringLiteral("O"), false, ParameterDialog::Option);
        // No ControlChanged is raised while controls are added with their defaults.
        QCOMPARE(changed.count(), 0);            // defaults raise nothing...
        dialog.cmbCombo(2)->setCurrentIndex(1);  // ...the caller's selection after adding does
        QCOMPARE(changed.count(), 1);
        // The signal's second argument is the row index, 2 for the list.
        QCOMPARE(changed.last().at(1).toInt(), 2);

        dialog.show();
        QTest::keyClicks(dialog.txtText(0), QStringLiteral("12"));
        // "12" is two keystrokes, so two changes bring the count from 1 to 3.
        QCOMPARE(changed.count(), 3);  // once per change of the text
        QCOMPARE(changed.last().at(1).toInt(), 0);
        QTest::mouseClick(dialog.chkCheck(3), Qt::LeftButton, {},
                          QPoint(6, dialog.chkCheck(3)->height() / 2));
        QCOMPARE(changed.count(), 4);
        QTest::mouseClick(dialog.optOption(4), Qt::LeftButton, {},
                          QPoint(6, dialog.optOption(4)->height() / 2));
        QVERIFY(dialog.optionValue(4));
        QCOMPARE(changed.count(), 4);  // option buttons raise nothing

        prompts.colorNext(std::nullopt);  // cancelled: no change, no message
        // 0x00FFFFFF shows as white. The cancelled chooser keeps it and raises nothing.
        dialog.cmdColor(1)->click();
        QCOMPARE(changed.count(), 4);
        QCOMPARE(dialog.color(1), QColor(Qt::white));
        prompts.colorNext(QColor(Qt::red));
        dialog.cmdColor(1)->click();
        QCOMPARE(changed.count(), 5);
        QCOMPARE(dialog.color(1), QColor(Qt::red));
        QVERIFY(prompts.messages().isEmpty());
        // Removed before the local prompts object goes out of scope.
        installPrompts(nullptr);
    }

    void cancelledByEscAndCloseBoxNotByOk_data() {
        QTest::addColumn<int>("how");  // 0 OK, 1 Esc, 2 close box, 3 Cancel button
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("OK") << 0 << false;
        QTest::newRow("Esc") << 1 << true;
        QTest::newRow("close box") << 2 << true;
        QTest::newRow("Annulla") << 3 << true;
    }
    void cancelledByEscAndCloseBoxNotByOk() {
        QFETCH(int, how);
        QFETCH(bool, cancelled);
        // QPointer shows whether closing deleted the dialog.
        QPointer<ParameterDialog> dialog = new ParameterDialog;
        dialog->AddControl(QStringLiteral("T:"), QStringLiteral("5"), ParameterDialog::Text);
        // By-reference capture holds because showModal() does not return until this lambda has
        // closed the dialog; the 20 ms delay makes it fire inside the modal loop.
        QTimer::singleShot(20, [&] {
            switch (how) {
                case 0:
                    dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
                    break;
                case 1:
                    QTest::keyClick(dialog.data(), Qt::Key_Escape);
                    break;
                case 2:
                    dialog->close();
                    break;
                default:
                    dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            }
        });
        // Blocks until the dialog is closed by the queued action.
        dialog->showModal();
        QVERIFY(dialog);  // still there for the caller to read
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->Cancelled(), cancelled);
        // Closing in any way keeps the row's value readable.
        QCOMPARE(dialog->text(0), QStringLiteral("5"));
        // The caller owns the dialog and deletes it here.
        delete dialog.data();
    }

    void workspaceRulesDoNotRecurse() {
        testing::TestFolder folder;
        WindowRegistry& windows = startApplication(folder.path()).windows();
        WorkspaceWindow& workspace = windows.get<WorkspaceWindow>();
        int runs = 0;
        // The rule receives the dialog and the changed row k, and runs only for dialogs made with
        // the caption "Resize".
        workspace.setDialogRule(QStringLiteral("Resize"), [&](ParameterDialog& d, QWidget*, int k) {
            ++runs;
            if (k == 0)
                d.txtText(1)->setText(d.text(0) + QStringLiteral("0"));  // raises again
            return Status::success();
        });
        auto dialog = workspace.newParameterDialog(QStringLiteral("Resize"));
        // The workspace tracks the most recently made dialog as frmDlg.
        QCOMPARE(workspace.frmDlg(), dialog.get());
        dialog->AddControl(QStringLiteral("W:"), QStringLiteral("1"), ParameterDialog::Text);
        dialog->AddControl(QStringLiteral("H:"), QStringLiteral("1"), ParameterDialog::Text);
        // AddControl raised nothing, so this change is the rule's first run. Its own write to row
        // 1 is not handled again, so runs stays at 1 and the text becomes "640".
        dialog->txtText(0)->setText(QStringLiteral("64"));
        QCOMPARE(runs, 1);
        QCOMPARE(dialog->text(1), QStringLiteral("640"));

        // Another caption: no rule, nothing happens.
        auto other = workspace.newParameterDialog(QStringLiteral("Gamma"));
        other->AddControl(QStringLiteral("G:"), QStringLiteral("1"), ParameterDialog::Text);
        // A dialog with a caption that has no rule raises nothing that runs the Resize rule.
        other->txtText(0)->setText(QStringLiteral("2"));
        QCOMPARE(runs, 1);
        other.reset();
        // Destroying the newest dialog clears frmDlg.
        QVERIFY(!workspace.frmDlg());
        dialog.reset();
        discardApplication();
    }
};

QTEST_MAIN(TestParameterDialog)
#include "test_parameter_dialog.moc"
