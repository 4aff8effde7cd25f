/*
 * Starts the application in a fresh temporary folder with scripted prompts installed, shows the
 * workspace, and gives short paths from the workspace down to its view, imaging object and draw
 * settings. Tests drive the view by sending synthetic mouse and key events to it, then measure
 * which pixels changed, in image or in view coordinates. start must run before any accessor,
 * because m_windows stays null until then. stop tears down in a fixed order: application, then
 * prompts, then folder.
 */
#pragma once

#include "app/Application.h"
#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "operations/drawing/DrawingMenu.h"
#include "platform/ScriptedPrompts.h"
#include "support/TestFolder.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QAction>
#include <QMouseEvent>
#include <QtTest>

#include <memory>

namespace quarzo::testing {

// The application started in a temporary folder, showing the workspace, with scripted prompts.
class DrawingFixture {
  public:
    // The prompts are replaced by a fresh object before installing, so answers queued by an
    // earlier test cannot leak into this one.
    void start() {
        m_folder = std::make_unique<TestFolder>();
        m_prompts = ScriptedPrompts();
        installPrompts(&m_prompts);
        // m_windows points into the running application and is only valid until discardApplication
        // in stop.
        m_windows = &startApplication(m_folder->path()).windows();
        m_windows->show(workspace());
    }
    void stop() {
        // The application goes first so nothing still holds the prompts when they are uninstalled;
        // queued events then run before the folder is deleted.
        discardApplication();
        installPrompts(nullptr);
        QCoreApplication::processEvents();
        m_folder.reset();
    }

    WorkspaceWindow& workspace() { return m_windows->get<WorkspaceWindow>(); }
    ImageView& view() { return workspace().view(); }
    ImagingObject& imaging() { return view().imaging(); }
    DrawSettings& drawing() { return imaging().draw().settings(); }
    ScriptedPrompts& prompts() { return m_prompts; }
    WindowRegistry& windows() { return *m_windows; }
    QString folderFile(const QString& name) const { return m_folder->filePath(name); }

    // Looks the action up by object name among the workspace's descendants; an unknown name only
    // warns and yields null, so trigger then does nothing.
    QAction* action(const QString& name) {
        auto* found = workspace().findChild<QAction*>(name);
        if (!found)
            qWarning("no action %s", qPrintable(name));
        return found;
    }
    void trigger(const QString& name) {
        if (QAction* a = action(name))
            a->trigger();
    }

    // A new working image (one undo step is not wanted: none is recorded).
    void newImage(int w, int h, int typeCode = 5, QRgb fill = qRgb(255, 255, 255)) {
        // On failure QVERIFY returns from this helper only; the calling test keeps running.
        QVERIFY(imaging().importer().FromNew(w, h, Color::fromRgba(fill), typeCode,
                                             QStringLiteral("no undo")));
    }
    // The view at a zoom, scrolled by `scroll` view pixels.
    void zoomAndScroll(double zoom, QPoint scroll) {
        view().setZoom(zoom);
        view().setScrollOffset(scroll);
        // Fails if the view did not keep the offset exactly as asked.
        QCOMPARE(view().scrollOffset(), scroll);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* port = view().viewport();
        // The position is in viewport coordinates; the global position is derived from it so both
        // agree.
        QMouseEvent event(type, at, port->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    // A move reports no button of its own but the left button as held, which is what a drag looks
    // like.
    void moveHeld(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) {
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void click(QPointF at) {
        press(at);
        release(at);
    }
    void doubleClick(QPointF at) {
        click(at);
        // Press, release, double-click, release is the order Qt delivers for a real double click.
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        release(at);
    }
    void key(int key) { QTest::keyClick(&view(), Qt::Key(key)); }

    // The bounds, in image pixels, of the pixels that differ from `background`.
    static QRect inkBounds(const Image& image, QRgb background) {
        QRect bounds;
        // Alpha is ignored by forcing it to 0xff on both sides, so a transparent white counts as
        // background white.
        const QImage rgb = image.pixels().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                if ((line[x] | 0xff000000u) != (background | 0xff000000u))
                    bounds |= QRect(x, y, 1, 1);
        }
        // An empty rectangle means no pixel differs; the union of 1×1 rectangles gives the
        // inclusive extent.
        return bounds;
    }

    // The bounds, in view pixels, of the pixels where two grabs of the view differ.
    static QRect changedBounds(const QImage& before, const QImage& after) {
        QRect bounds;
        const QImage a = before.convertToFormat(QImage::Format_RGB32);
        const QImage b = after.convertToFormat(QImage::Format_RGB32);
        // Only the area the two grabs share is compared.
        for (int y = 0; y < qMin(a.height(), b.height()); ++y)
            for (int x = 0; x < qMin(a.width(), b.width()); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    QImage grabView() { return view().viewport()->grab().toImage(); }

  private:
    std::unique_ptr<TestFolder> m_folder;
    ScriptedPrompts m_prompts;
    WindowRegistry* m_windows = nullptr;
};

}  // namespace quarzo::testing
