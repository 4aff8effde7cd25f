/*
 * Extends the archive fixture with a running application: the constructor starts it on the
 * fixture's folder and dismisses the splash, and the destructor discards it and flushes pending
 * events. The window accessors all go through the registry pointer kept at startup, so they hold
 * only between construction and destruction. Widget lookups find children by object name and give
 * null when none matches. The patient helpers write straight into the "Pazienti" table with
 * prepared statements and report a failed statement only as a warning. withModalSearch schedules
 * its checks on a zero-delay timer so that they run inside the modal loop that `open` enters.
 */
#include "WindowsFixture.h"

#include "app/Application.h"
#include "app/SplashWindow.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "records/data/PictureCodec.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "records/SearchWindow.h"
#include "workspace/WorkspaceWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace quarzo::testing {

WindowsFixture::WindowsFixture() {
    m_windows = &startApplication(folder()).windows();
    // The splash must already be loaded; a space key dismisses it, so every test begins at the
    // start screen.
    QTest::keyClick(m_windows->loaded<SplashWindow>(), Qt::Key_Space);
}

WindowsFixture::~WindowsFixture() {
    discardApplication();
    // Processing events after discarding lets queued events and deferred deletions of the closed
    // windows run before the next fixture starts.
    QCoreApplication::processEvents();
}

StartWindow& WindowsFixture::start() {
    return m_windows->get<StartWindow>();
}
RecordCardWindow& WindowsFixture::card() {
    return m_windows->get<RecordCardWindow>();
}
WorkspaceWindow& WindowsFixture::workspace() {
    return m_windows->get<WorkspaceWindow>();
}
SearchWindow& WindowsFixture::search() {
    return m_windows->get<SearchWindow>();
}
RecordPanel& WindowsFixture::panel() {
    return workspace().recordPanel();
}

QLineEdit* WindowsFixture::cardField(int index) {
    // Field names follow "txtFields(N)": index 1 finds "txtFields(1)".
    return card().findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(index));
}

QListWidget* WindowsFixture::list() {
    return workspace().findChild<QListWidget*>(QStringLiteral("List1"));
}

QWidget* WindowsFixture::workspaceWidget(const char* name) {
    return workspace().findChild<QWidget*>(QString::fromLatin1(name));
}

QLabel* WindowsFixture::workspaceLabel(const char* name) {
    return workspace().findChild<QLabel*>(QString::fromLatin1(name));
}

void WindowsFixture::clickWorkspaceButton(const char* name) {
    auto* button = workspace().findChild<QPushButton*>(QString::fromLatin1(name));
    // On failure QVERIFY2 returns from this helper only, and the click is skipped.
    QVERIFY2(button, name);
    button->click();
}

qint64 WindowsFixture::addPatientWithImage(const QString& surname, const QString& name,
                                           const QImage& image) {
    return addPatientWithPicture(surname, name, picturecodec::encode(image));
}

qint64 WindowsFixture::addPatientWithPicture(const QString& surname, const QString& name,
                                             const QByteArray& stored) {
    // The row is created first and its picture column is then set by ID; if the update fails, the
    // ID is still returned after a warning.
    const qint64 id = addPatient(surname, name);
    TestStatement update;
    update.prepare(sql(),
                   QStringLiteral("UPDATE \"Pazienti\" SET \"TeleRX\" = ?1 WHERE \"ID\" = ?2"));
    update.bind(1, stored);
    update.bind(2, id);
    const Status s = update.run();
    if (!s)
        qWarning("%s", qPrintable(s.error().description));
    return id;
}

void WindowsFixture::setStored(qint64 id, const QString& column, const QString& value) {
    TestStatement update;
    update.prepare(
        sql(), QStringLiteral("UPDATE \"Pazienti\" SET \"%1\" = ?1 WHERE \"ID\" = ?2").arg(column));
    update.bind(1, value);
    update.bind(2, id);
    const Status s = update.run();
    if (!s)
        qWarning("%s", qPrintable(s.error().description));
}

QImage WindowsFixture::storedImage(qint64 id) {
    const QVariant bytes = stored(id, QStringLiteral("TeleRX"));
    // A NULL column gives a null image without calling the decoder.
    return bytes.isNull() ? QImage() : picturecodec::decode(bytes.toByteArray());
}

void WindowsFixture::clickLine(int row) {
    QListWidget* lines = list();
    const QRect rect = lines->visualItemRect(lines->item(row));
    // The click lands on the centre of the item's rectangle in viewport coordinates, so the row
    // should be in view.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, rect.center());
}

void WindowsFixture::withModalSearch(const std::function<void()>& open,
                                     const std::function<void()>& inside) {
    bool ran = false;
    // The timer fires only once an event loop runs, that is inside the modal loop opened by
    // `open`; the references captured stay valid because open() blocks until that loop ends.
    QTimer::singleShot(0, [&] {
        ran = true;
        SearchWindow* shown = m_windows->loaded<SearchWindow>();
        QVERIFY(shown && shown->isVisible() && shown->isModal());
        inside();
        // Hiding the search ends its modal loop and lets open() return.
        if (shown->isVisible())
            shown->hideSearch();
    });
    open();
    // If `ran` is still false, `open` never entered an event loop, so the search was not shown
    // modally.
    QVERIFY(ran);
}

QImage WindowsFixture::sampleImage(int seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 20 + seed * 37) % 256, (y * 25 + seed * 11) % 256,
                                (x * y + seed * 53) % 256));
    return image;
}

QString WindowsFixture::saveImageFile(const QImage& image, const QString& name) {
    const QString path = QDir(folder()).filePath(name);
    // A failed save only warns; the full path inside the folder is returned either way.
    if (!image.save(path))
        qWarning("could not save %s", qPrintable(path));
    return path;
}

}  // namespace quarzo::testing
