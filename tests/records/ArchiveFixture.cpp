#include "ArchiveFixture.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace quarzo::testing {

ToolRun runTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void spoilPage(const QString& path, qint64 page) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(page * 8192));
    file.write(QByteArray(8192, '\xa5'));
}

int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

ReadOnlyFile::ReadOnlyFile(QString path) : m_path(std::move(path)) {
    if (geteuid() == 0) {
        // Root writes through permission bits: only the immutable attribute stops it.
        m_immutable =
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
        m_ok = m_immutable;
    } else {
        m_ok = QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    else
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace quarzo::testing
