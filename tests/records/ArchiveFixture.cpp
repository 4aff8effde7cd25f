#include "ArchiveFixture.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace quarzo::testing {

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
