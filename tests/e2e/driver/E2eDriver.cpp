// The end-to-end tests' hands inside the real quarzo executable. Loaded with LD_PRELOAD, it
// starts with the QApplication (a Qt start-up routine) and then reads one command per line on
// standard input, answering each with one line on standard output:
//
//     "@e2e ok <value>"   or   "@e2e error <why>"
//
// Arguments are separated by tabs. Widgets and actions are found by objectName. Commands that
// act (click, trigger, type, key, button, file, choose) are answered first and carried out
// just after: when they open a modal window, its event loop keeps the driver listening.
//
//   windows                  the visible top-level windows, by objectName or class
//   modal                    the modal window in front: class, title and text, or "none"
//   visible NAME | enabled NAME | checked NAME | text NAME
//   click NAME [X Y]         a left click (at X,Y inside the widget; its centre by default)
//   trigger NAME             a menu entry or toolbar button
//   type NAME TEXT           focus the widget and type the text
//   key NAME KEY             a key (Qt's name: Return, Escape, Space ...) to the widget
//   choose NAME INDEX        pick an entry of a combo box
//   button TEXT              a button of the modal window in front, by its caption
//   file PATH [TYPE]         the file dialog in front: the file type (from 1), the name, Enter
//   wheel NAME DELTA         a wheel turn of DELTA units (120 = one notch) over the widget
//   drag NAME X1 Y1 X2 Y2    the left button pressed at X1,Y1 in the widget, moved, released
//   entries NAME             the captions of a menu's entries, separated by "|"
//   close NAME               close the window as its close box does
//   sync                     answers once everything asked before has been carried out
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

QWidget* findWidget(const QString& name) {
    QWidget* hidden = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() != name)
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

QAction* findAction(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* action = top->findChild<QAction*>(name))
            return action;
    return nullptr;
}

QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString textOf(QWidget* widget) {
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        return box->text();
    if (auto* input = qobject_cast<QInputDialog*>(widget))
        return input->labelText();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* notes = qobject_cast<QTextEdit*>(widget))
        return notes->toPlainText();
    return widget->windowTitle();
}

// Picks an entry of a combo box as the user does with the arrow keys, so that the box reports
// the choice exactly as it reports a user's.
void pickEntry(QComboBox& combo, int index) {
    while (combo.currentIndex() < index && combo.currentIndex() < combo.count() - 1)
        QTest::keyClick(&combo, Qt::Key_Down);
    while (combo.currentIndex() > index && combo.currentIndex() > 0)
        QTest::keyClick(&combo, Qt::Key_Up);
}

QString oneLine(QString text) {
    return text.replace(u'\n', QStringLiteral("\\n"));
}

class Driver : public QObject {
  public:
    Driver()
        : QObject(QCoreApplication::instance()),
          m_input(STDIN_FILENO, QSocketNotifier::Read, this) {
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::readInput);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        answer(true, QStringLiteral("ready"));
    }

  private:
    void readInput() {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            m_input.setEnabled(false);  // the test is gone: keep quiet
            return;
        }
        m_pending.append(chunk, got);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            run(line.split(u'\t'));
        }
    }

    static void answer(bool ok, const QString& value = QString()) {
        std::printf("@e2e %s %s\n", ok ? "ok" : "error", oneLine(value).toUtf8().constData());
        std::fflush(stdout);
    }

    // Answers now and acts just after, outside the handling of this command.
    static void later(std::function<void()> act) {
        answer(true);
        QMetaObject::invokeMethod(qApp, std::move(act), Qt::QueuedConnection);
    }

    void run(const QStringList& words) {
        const QString& verb = words.value(0);
        const QString arg1 = words.value(1);
        const QString arg2 = words.value(2);
        if (verb == QLatin1String("windows")) {
            QStringList shown;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    shown.append(nameOf(top));
            shown.sort();
            return answer(true, shown.join(u','));
        }
        if (verb == QLatin1String("modal")) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return answer(true, QStringLiteral("none"));
            return answer(true, QString::fromLatin1(modal->metaObject()->className()) + u'\t' +
                                    modal->windowTitle() + u'\t' + textOf(modal));
        }
        if (verb == QLatin1String("sync")) {
            // Queued after the acts asked before, so it is answered after them (or, when one
            // of them opened a modal window, while that window waits for the user).
            QMetaObject::invokeMethod(
                qApp, [] { answer(true); }, Qt::QueuedConnection);
            return;
        }
        if (verb == QLatin1String("button"))
            return pressModalButton(arg1);
        if (verb == QLatin1String("file"))
            return chooseFile(arg1, arg2.toInt());
        if (verb == QLatin1String("trigger")) {
            QPointer<QAction> action = findAction(arg1);
            if (!action)
                return answer(false, QStringLiteral("no action ") + arg1);
            if (!action->isEnabled())
                return answer(false, QStringLiteral("disabled ") + arg1);
            return later([action] {
                if (action)
                    action->trigger();
            });
        }
        if (verb == QLatin1String("enabled")) {
            if (QAction* action = findAction(arg1))
                return answer(true,
                              action->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        }

        QPointer<QWidget> widget = findWidget(arg1);
        if (!widget)
            return answer(false, QStringLiteral("no widget ") + arg1);
        if (verb == QLatin1String("visible"))
            return answer(true, widget->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
        if (verb == QLatin1String("enabled"))
            return answer(true, widget->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        if (verb == QLatin1String("text"))
            return answer(true, textOf(widget));
        if (verb == QLatin1String("checked")) {
            auto* button = qobject_cast<QAbstractButton*>(widget.data());
            return answer(
                true, button && button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        if (verb == QLatin1String("click")) {
            const QPoint at = words.size() >= 4 ? QPoint(arg2.toInt(), words[3].toInt())
                                                : widget->rect().center();
            return later([widget, at] {
                if (widget)
                    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
            });
        }
        if (verb == QLatin1String("grab")) {
            // What the widget shows on screen, into a PNG file (its path is the argument).
            QPointer<QWidget> shown = widget;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(widget.data()))
                shown = area->viewport();
            const bool saved = shown && shown->grab().save(arg2, "PNG");
            return answer(saved, saved ? QString() : QStringLiteral("not saved ") + arg2);
        }
        if (verb == QLatin1String("close")) {
            return later([widget] {
                if (widget)
                    widget->close();
            });
        }
        if (verb == QLatin1String("type")) {
            return later([widget, text = arg2] {
                if (!widget)
                    return;
                widget->activateWindow();
                widget->setFocus(Qt::OtherFocusReason);
                QTest::keyClicks(widget, text);
            });
        }
        if (verb == QLatin1String("key")) {
            const QKeySequence sequence = QKeySequence::fromString(arg2);
            if (sequence.isEmpty())
                return answer(false, QStringLiteral("no key ") + arg2);
            const QKeyCombination key = sequence[0];
            return later([widget, key] {
                if (widget)
                    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
            });
        }
        if (verb == QLatin1String("choose")) {
            auto* combo = qobject_cast<QComboBox*>(widget.data());
            if (!combo)
                return answer(false, arg1 + QStringLiteral(" is no combo box"));
            return later([combo = QPointer<QComboBox>(combo), index = arg2.toInt()] {
                if (combo)
                    pickEntry(*combo, index);
            });
        }
        if (verb == QLatin1String("entries")) {
            auto* menu = qobject_cast<QMenu*>(widget.data());
            if (!menu)
                return answer(false, arg1 + QStringLiteral(" is no menu"));
            QStringList captions;
            for (QAction* action : menu->actions())
                captions.append(action->text());
            return answer(true, captions.join(u'|'));
        }
        if (verb == QLatin1String("drag")) {
            const QPoint from(arg2.toInt(), words.value(3).toInt());
            const QPoint to(words.value(4).toInt(), words.value(5).toInt());
            return later([widget, from, to] {
                if (!widget)
                    return;
                QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
                QTest::mouseMove(widget, to);
                if (widget)
                    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
            });
        }
        if (verb == QLatin1String("wheel")) {
            return later([widget, delta = arg2.toInt()] {
                if (!widget)
                    return;
                const QPointF at = QRectF(widget->rect()).center();
                QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(widget, &event);
            });
        }
        answer(false, QStringLiteral("unknown command ") + verb);
    }

    static void pressModalButton(const QString& caption) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return answer(false, QStringLiteral("no modal window"));
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || QString(button->text()).remove(u'&') != caption)
                continue;
            return later([button = QPointer<QAbstractButton>(button)] {
                if (button)
                    button->click();
            });
        }
        return answer(false, QStringLiteral("no button ") + caption);
    }

    static void chooseFile(const QString& path, int fileType) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return answer(false, QStringLiteral("no file dialog in front"));
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name)
            return answer(false, QStringLiteral("not Qt's own file dialog"));
        if (fileType > 0 && fileType > types->count())
            return answer(false, QStringLiteral("no file type %1").arg(fileType));
        later(
            [types = QPointer<QComboBox>(types), name = QPointer<QLineEdit>(name), path, fileType] {
                if (types && fileType > 0)
                    pickEntry(*types, fileType - 1);
                typeWhenFocused(name, path, kFocusTries);
            });
    }

    // A person types into the name box of a dialog that has come to the front; Qt's dialog
    // relies on that (it drops the file selected in its list only while the box has the
    // focus), so wait for the focus before typing.
    static void typeWhenFocused(QPointer<QLineEdit> name, QString path, int triesLeft) {
        if (!name)
            return;
        if (!name->hasFocus() && triesLeft > 0) {
            name->window()->activateWindow();
            name->setFocus(Qt::OtherFocusReason);
            QTimer::singleShot(kFocusWaitMs, name, [name, path, triesLeft] {
                typeWhenFocused(name, path, triesLeft - 1);
            });
            return;
        }
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    }

    static constexpr int kFocusTries = 100;
    static constexpr int kFocusWaitMs = 20;

    QSocketNotifier m_input;
    QByteArray m_pending;
};

void startDriver() {
    // The application object is still being built: start once its event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { new Driver(); }, Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
