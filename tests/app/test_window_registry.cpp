/*
 * Tests WindowRegistry through three small Form subclasses. Each test builds its own registry,
 * fetches windows with get<T>() and checks loading, reuse, activation, modal display, closing and
 * unloading. FormA and FormB append each activate, deactivate and unload handler call to the
 * shared g_log, so a test can check both which handlers ran and in what order. FormA also counts
 * its constructions, which tells a reused instance from one built again. init() runs before every
 * test slot and resets the log and the counter, because both outlive any one registry.
 */
#include "app/Form.h"
#include "app/WindowRegistry.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace quarzo;

namespace {

// Counts the handlers the registry runs.
struct HandlerLog {
    // Entries read like "activate A", so comparing the whole list checks the order of the calls as
    // well as which calls happened.
    QStringList events;
};
// It is global because the handlers run inside forms that the registry constructs, not the test;
// init() empties it.
HandlerLog g_log;

class FormA : public Form {
  public:
    explicit FormA(WindowRegistry& w) : Form(w, QStringLiteral("frmA")) {
        // Counting instances is how the tests tell a window that was only hidden from one loaded
        // again after an unload.
        ++constructions;
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtA"));
        resize(200, 100);
    }
    void onActivate() override { g_log.events << QStringLiteral("activate A"); }
    void onDeactivate() override { g_log.events << QStringLiteral("deactivate A"); }
    void onUnload() override { g_log.events << QStringLiteral("unload A"); }
    QLineEdit* edit;
    // init() resets it; one registry should build FormA only once until that instance is unloaded.
    static inline int constructions = 0;
};

class FormB : public Form {
  public:
    explicit FormB(WindowRegistry& w) : Form(w, QStringLiteral("frmB")) { resize(200, 100); }
    void onActivate() override { g_log.events << QStringLiteral("activate B"); }
    void onDeactivate() override { g_log.events << QStringLiteral("deactivate B"); }
    void onUnload() override { g_log.events << QStringLiteral("unload B"); }
};

// A window whose close box only hides it.
class FormC : public Form {
  public:
    explicit FormC(WindowRegistry& w) : Form(w, QStringLiteral("frmC")) { resize(200, 100); }
    // It hides through the registry instead of letting the default close-box handling run, so the
    // window stays loaded.
    void onCloseBox() override { windows().hide(*this); }
};

}  // namespace

class TestWindowRegistry : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        g_log.events.clear();
        FormA::constructions = 0;
    }

    void loadsOnFirstUseAndKeepsOneInstance() {
        WindowRegistry windows;
        QVERIFY(!windows.loaded<FormA>());
        FormA& a = windows.get<FormA>();  // touching a control loads the window, hidden
        QVERIFY(!a.isVisible());
        // The same address, together with a construction count of 1, shows that the second get()
        // reused the instance.
        QCOMPARE(&windows.get<FormA>(), &a);
        QCOMPARE(FormA::constructions, 1);
    }

    void hidingKeepsStateAndUnloadDiscardsIt() {
        WindowRegistry windows;
        FormA& a = windows.get<FormA>();
        windows.show(a);
        a.edit->setText(QStringLiteral("Rossi"));
        windows.hide(a);
        // The text typed before hiding is still there afterwards because get() returns the same
        // hidden instance.
        windows.show(windows.get<FormA>());
        QCOMPARE(windows.get<FormA>().edit->text(), QStringLiteral("Rossi"));

        QSignalSpy unloading(&a, &Form::unloading);
        windows.unload(a);
        QCOMPARE(unloading.count(), 1);
        QVERIFY(g_log.events.contains(QStringLiteral("unload A")));
        QVERIFY(!windows.loaded<FormA>());
        // After unload, get() constructs a new FormA whose line edit starts empty, so the
        // construction count becomes 2.
        QCOMPARE(windows.get<FormA>().edit->text(), QString());  // loaded afresh
        QCOMPARE(FormA::constructions, 2);
    }

    void activationMovesBetweenOwnWindowsOnly() {
        WindowRegistry windows;
        windows.show(windows.get<FormA>());
        windows.show(windows.get<FormB>());
        // Showing B while A is active gives three entries in this order: A is deactivated before B
        // is activated.
        QCOMPARE(g_log.events, QStringList({"activate A", "deactivate A", "activate B"}));
        QCOMPARE(windows.activeForm(), windows.loaded<FormB>());

        // A message box over B is not another window of ours: B is neither deactivated nor
        // activated again when it closes.
        g_log.events.clear();
        // information() blocks until the box is accepted, so this timer fires inside the box's own
        // event loop; the 50 ms delay lets the box become the active modal widget first.
        QTimer::singleShot(50, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        QMessageBox::information(windows.loaded<FormB>(), QStringLiteral("Quarzo"),
                                 QStringLiteral("Messaggio"));
        // This delivers any activation events queued by the box's closing before the test checks
        // that the log is still empty.
        QCoreApplication::processEvents();
        QCOMPARE(g_log.events, QStringList());
    }

    void modalShowReturnsWhenHidden() {
        WindowRegistry windows;
        FormA& owner = windows.get<FormA>();
        windows.show(owner);
        FormB& modal = windows.get<FormB>();
        bool modalWhileShown = false;
        // showModal() blocks in a modal loop, and this timer runs inside that loop: it records the
        // state while the window is shown, then hides it, which must make showModal() return.
        QTimer::singleShot(30, [&] {
            modalWhileShown = modal.isVisible() && modal.isModal();
            windows.hide(modal);
        });
        windows.showModal(modal, &owner);
        QVERIFY(modalWhileShown);
        QVERIFY(!modal.isVisible());
        QVERIFY(!modal.isModal());
        QVERIFY(windows.loaded<FormB>());  // hidden, not unloaded
    }

    void closeBoxUnloadsUnlessTheWindowSaysOtherwise() {
        WindowRegistry windows;
        windows.show(windows.get<FormA>());
        // For FormA, closing through the window's close path unloads it, so the registry no longer
        // reports it as loaded.
        windows.loaded<FormA>()->close();
        QVERIFY(!windows.loaded<FormA>());

        windows.show(windows.get<FormC>());
        windows.loaded<FormC>()->close();
        QVERIFY(windows.loaded<FormC>());
        QVERIFY(!windows.loaded<FormC>()->isVisible());
    }

    void endApplicationUnloadsInLoadOrder() {
        WindowRegistry windows;
        windows.get<FormB>();
        windows.get<FormA>();
        windows.get<FormC>();
        QSignalSpy unloaded(&windows, &WindowRegistry::formUnloading);
        // The windows were loaded B, A, C. formUnloading must be emitted in that order, with the
        // form's name as its first argument, and the load order must be empty afterwards.
        windows.endApplication();
        QCOMPARE(unloaded.count(), 3);
        QCOMPARE(unloaded.at(0).at(0).toString(), QStringLiteral("frmB"));
        QCOMPARE(unloaded.at(1).at(0).toString(), QStringLiteral("frmA"));
        QCOMPARE(unloaded.at(2).at(0).toString(), QStringLiteral("frmC"));
        QVERIFY(windows.loadOrder().isEmpty());
        QVERIFY(windows.exitRequested());
    }
};

QTEST_MAIN(TestWindowRegistry)
#include "test_window_registry.moc"
