#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// One run of the real quarzo executable, as its own process on the X display of the tests,
// in an Italian locale, with Qt's own dialogs. Its application folder is a fresh temporary
// folder holding a copy of the executable and a new, empty archive. The driver library loaded
// into it (see driver/E2eDriver.cpp) takes the commands of send().
class QuarzoSession {
  public:
    QuarzoSession();
    ~QuarzoSession();

    // Copies the program, creates the archive (unless told not to) and starts the process;
    // false (with why()) when any of it fails.
    bool start(bool withArchive = true);
    // Before start(): the archive is `name` (a server's connection string) instead of the file
    // in the application folder; the program finds it through QUARZO_ARCHIVE.
    void useArchive(const QString& name) { m_archive = name; }
    const QString& why() const { return m_why; }
    QString folder() const { return m_folder.path(); }
    QString archivePath() const;

    // Sends one command; the driver's answer, or nothing when it answered with an error or
    // did not answer in time (why() says which).
    std::optional<QString> send(const QStringList& words);
    // Sends a command that acts, then waits until the program has carried it out.
    bool act(const QStringList& words);
    // Asks `query` until its answer is `expected`; false after the timeout.
    bool waitFor(const QStringList& query, const QString& expected, int timeoutMs = 10000);
    // Waits for a modal window whose description (class, title and text, tab-separated)
    // contains `part`; returns the description.
    std::optional<QString> waitForModal(const QString& part, int timeoutMs = 10000);

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits for the program to end; its exit status, or nothing when it crashed or hung.
    std::optional<int> waitForExit(int timeoutMs = 15000);
    // What the program wrote on its error output.
    QString errorOutput();

  private:
    // Asks `query` until `wanted` accepts the answer; nothing after the timeout (why() then
    // says what was `expected` and what came last).
    std::optional<QString> poll(const QStringList& query,
                                const std::function<bool(const QString&)>& wanted,
                                const QString& expected, int timeoutMs);
    QString errorFile() const;

    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_stdout;
    QString m_why;
    QString m_archive;
};
