#pragma once

#include "ArchiveFixture.h"

#include <QImage>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace quarzo {
class RecordCardWindow;
class RecordPanel;
class SearchWindow;
class StartWindow;
class WindowRegistry;
class WorkspaceWindow;
}  // namespace quarzo

namespace quarzo::testing {

// The application started on a fresh archive, the splash closed, the start screen active.
class WindowsFixture : public ArchiveFixture {
  public:
    WindowsFixture();
    ~WindowsFixture();

    WindowRegistry& windows() { return *m_windows; }
    StartWindow& start();
    RecordCardWindow& card();
    WorkspaceWindow& workspace();
    SearchWindow& search();
    RecordPanel& panel();

    QLineEdit* cardField(int index);
    QListWidget* list();
    template <typename W>
    W* workspaceChild(const char* name);
    QWidget* workspaceWidget(const char* name);
    QLabel* workspaceLabel(const char* name);
    void clickWorkspaceButton(const char* name);

    // A patient with an archived image; returns its ID.
    qint64 addPatientWithImage(const QString& surname, const QString& name, const QImage& image);
    // A patient whose `TeleRX` holds these bytes as they are (damaged, another tool's ...).
    qint64 addPatientWithPicture(const QString& surname, const QString& name,
                                 const QByteArray& stored);
    void setStored(qint64 id, const QString& column, const QString& value);
    // The archived image of a record, decoded (null when there is none).
    QImage storedImage(qint64 id);

    // Clicks a line of the workspace's list as the user does (press, release).
    void clickLine(int row);
    // Runs `inside` while the search is shown modally by `open`; then the search is put away
    // with "Nascondi" unless `inside` did so.
    void withModalSearch(const std::function<void()>& open, const std::function<void()>& inside);

    // A small image that differs from any other made with another seed.
    static QImage sampleImage(int seed, int width = 12, int height = 9);
    // Saves an image into the application folder; returns the file name.
    QString saveImageFile(const QImage& image, const QString& name);

  private:
    WindowRegistry* m_windows = nullptr;
};

}  // namespace quarzo::testing

namespace quarzo::testing {
// Same size and the same pixels, whatever the storage format.
inline bool samePixels(const QImage& a, const QImage& b) {
    return !a.isNull() && !b.isNull() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}
}  // namespace quarzo::testing
