/*
 * Runs the real program as a child process and exchanges lines with the driver preloaded into it.
 * start() copies the executable into the session's temporary folder, optionally creates the
 * archive, sets the environment, launches the process and waits for the driver's "ready" line.
 * send() writes one tab-separated command and reads standard output, buffered in m_stdout, until a
 * marked answer line arrives. act(), waitFor() and waitForModal() are built on send(); the last
 * two go through poll(), which repeats a query until a predicate accepts the answer or time runs
 * out. Every failure returns false or nothing and leaves the reason in m_why.
 */
#include "QuarzoSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

namespace {

// Limits each wait for the driver to 20 seconds: the ready line in start() and each answer in
// send().
constexpr int kAnswerTimeoutMs = 20000;
// Every driver answer begins with this mark; send() searches for it, so other output the program
// writes to standard output is skipped over.
const QByteArray kAnswerMark = "@e2e ";

}  // namespace

QuarzoSession::QuarzoSession() {
    // Standard output carries only the answers, because start() sends standard error to a file.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

QuarzoSession::~QuarzoSession() {
    if (running()) {
        m_process.kill();
        // Kills a program that is still running and waits up to 5 seconds for it to end before the
        // session's members are destroyed.
        m_process.waitForFinished(5000);
    }
}

QString QuarzoSession::archivePath() const {
    if (!m_archive.isEmpty())
        return m_archive;
    // Without useArchive(), the archive is a file in the application folder.
    return QDir(folder()).filePath(QStringLiteral("Quarzo.mdb"));
}

bool QuarzoSession::start(bool withArchive) {
    const QString program = QDir(folder()).filePath(QStringLiteral("quarzo"));
    // QFile::copy does not overwrite an existing file, so a second start() in the same session
    // fails here.
    if (!QFile::copy(QStringLiteral(QUARZO_EXECUTABLE), program)) {
        m_why = QStringLiteral("cannot copy the program");
        return false;
    }
    // The archive tool must exit with status 0; any other status, or a failure to run it, stops
    // the start.
    if (withArchive && QProcess::execute(QStringLiteral(QUARZO_ARCHIVE_TOOL),
                                         {QStringLiteral("create"), archivePath()}) != 0) {
        m_why = QStringLiteral("cannot create the archive");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("it_IT.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("it_IT.UTF-8"));
    // LD_PRELOAD loads the driver into the program so it can receive the commands of send().
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUARZO_E2E_DRIVER));
    if (!m_archive.isEmpty())
        env.insert(QStringLiteral("QUARZO_ARCHIVE"), m_archive);
    // In the sanitizer build the driver is preloaded before the sanitizer's runtime.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += u':';
    // The option is appended after any options already set, separated by a colon.
    asan += QStringLiteral("verify_asan_link_order=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder());
    // A file, not a pipe: a program that writes much there never waits for the test to read.
    m_process.setStandardErrorFile(errorFile());
    m_process.start(program, {});
    if (!m_process.waitForStarted(10000)) {
        m_why = QStringLiteral("the program did not start: ") + m_process.errorString();
        return false;
    }
    // The driver says "ready" once the program's event loop runs.
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    // Reads in 100 ms steps until the ready line appears, and fails as soon as the process ends or
    // the deadline passes.
    while (!m_stdout.contains(QByteArray(kAnswerMark + "ok ready"))) {
        if (!running() || deadline.hasExpired()) {
            m_why = QStringLiteral("the driver did not start: ") + errorOutput();
            return false;
        }
        m_process.waitForReadyRead(100);
        m_stdout += m_process.readAllStandardOutput();
    }
    // Dropping the ready line and everything before it means send() only ever sees answers to its
    // own commands.
    m_stdout.clear();
    return true;
}

std::optional<QString> QuarzoSession::send(const QStringList& words) {
    if (!running()) {
        m_why = QStringLiteral("the program is not running");
        return std::nullopt;
    }
    // Words are joined by tabs and ended with a newline, matching the driver's one command per
    // line.
    m_process.write(words.join(u'\t').toUtf8() + '\n');
    m_process.waitForBytesWritten(5000);
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (;;) {
        // Only the first complete marked line is used. Removing up to its newline throws away any
        // unmarked output before it and leaves later answers buffered.
        const qsizetype mark = m_stdout.indexOf(kAnswerMark);
        const qsizetype end = mark >= 0 ? m_stdout.indexOf('\n', mark) : -1;
        if (end >= 0) {
            const QString line = QString::fromUtf8(
                m_stdout.mid(mark + kAnswerMark.size(), end - mark - kAnswerMark.size()));
            m_stdout.remove(0, end + 1);
            if (line.startsWith(QLatin1String("ok")))
                return line.mid(3).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            // An error answer is kept as the reason, prefixed with the command that caused it.
            m_why = words.join(u' ') + QStringLiteral(": ") + line;
            return std::nullopt;
        }
        if (!running() || deadline.hasExpired()) {
            // Tells a missing answer apart from a program that ended before answering.
            m_why = words.join(u' ') + (running() ? QStringLiteral(": no answer")
                                                  : QStringLiteral(": the program ended"));
            return std::nullopt;
        }
        m_process.waitForReadyRead(100);
        m_stdout += m_process.readAllStandardOutput();
    }
}

bool QuarzoSession::act(const QStringList& words) {
    // The driver answers "sync" only after the queued acts have run, so this returns once the
    // command has been carried out; if the first send fails, "sync" is never sent.
    return send(words) && send({QStringLiteral("sync")});
}

std::optional<QString> QuarzoSession::poll(const QStringList& query,
                                           const std::function<bool(const QString&)>& wanted,
                                           const QString& expected, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QString last;
    for (;;) {
        // A failed send does not end the poll; it leaves the last answer unchanged and the query
        // is tried again until the deadline.
        if (const std::optional<QString> answer = send(query)) {
            if (wanted(*answer))
                return answer;
            last = *answer;
        }
        if (!running() || deadline.hasExpired()) {
            // The reason combines what was expected, the last answer received and the reason left
            // by the last send.
            m_why = query.join(u' ') + QStringLiteral(": expected ") + expected +
                    QStringLiteral(", last \"") + last + QStringLiteral("\" ") + m_why;
            return std::nullopt;
        }
        // Pauses 50 ms between queries.
        QThread::msleep(50);
    }
}

bool QuarzoSession::waitFor(const QStringList& query, const QString& expected, int timeoutMs) {
    return poll(
               query, [&expected](const QString& answer) { return answer == expected; },
               u'"' + expected + u'"', timeoutMs)
        .has_value();
}

std::optional<QString> QuarzoSession::waitForModal(const QString& part, int timeoutMs) {
    return poll(
        {QStringLiteral("modal")},
        [&part](const QString& modal) {
            // The answer "none" is excluded explicitly because `part` could otherwise match it.
            return modal != QLatin1String("none") && modal.contains(part);
        },
        QStringLiteral("a modal window with \"") + part + u'"', timeoutMs);
}

std::optional<int> QuarzoSession::waitForExit(int timeoutMs) {
    // Closing standard input makes the driver's read return 0, after which it stops listening.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_why = QStringLiteral("the program did not end");
        return std::nullopt;
    }
    if (m_process.exitStatus() != QProcess::NormalExit) {
        m_why = QStringLiteral("the program crashed: ") + errorOutput();
        return std::nullopt;
    }
    // A non-zero exit status is still returned, with m_why also set and the error output attached.
    if (m_process.exitCode() != 0)
        m_why = QStringLiteral("exit status %1: ").arg(m_process.exitCode()) + errorOutput();
    return m_process.exitCode();
}

QString QuarzoSession::errorFile() const {
    return QDir(folder()).filePath(QStringLiteral("stderr.txt"));
}

QString QuarzoSession::errorOutput() {
    QFile file(errorFile());
    // Returns empty text when the file can't be opened, for example before the program has
    // started.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
