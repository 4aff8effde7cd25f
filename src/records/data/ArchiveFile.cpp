/*
 * Creates new archive files under a random temporary name beside the intended one, and removes
 * them unless they are kept. Each UnfinishedArchiveFile registers its file and journal names in a
 * fixed table of lock-free atomic slots. A signal handler can then call removeUnfinished to delete
 * them with unlink alone, while the destructor deletes them in normal flow. keep() renames the
 * file to its target, refusing to replace one, and clears the slot so neither path removes it
 * afterwards.
 */
#include "records/data/ArchiveFile.h"

#include "records/data/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Archivio");

// The unfinished files of this process, as a signal handler can read them: each slot holds the
// NUL-separated names of one UnfinishedArchiveFile, or null.
constexpr int kSlots = 8;
// At most kSlots files are registered at once. The atomics are lock-free, as the static_assert
// checks, so a signal handler can read them.
std::atomic<const char*> g_unfinished[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

int takeSlot(const char* names) {
    for (int i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        // Claims the first empty slot atomically, so two threads never take the same one.
        if (g_unfinished[i].compare_exchange_strong(expected, names))
            return i;
    }
    return -1;  // not reachable from a signal handler; still removed by its owner
}

// `names` holds the file name, a NUL, then the journal name, itself NUL-terminated by QByteArray.
// Only unlink is called, so this can run inside a signal handler.
void removeNames(const char* names) noexcept {
    // The file, then its journal.
    ::unlink(names);
    ::unlink(names + std::strlen(names) + 1);
}

QString causeOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("mancano i permessi di scrittura nella cartella.");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("il disco è pieno.");
        case EROFS:
            return QStringLiteral("il disco è di sola lettura.");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("la cartella non esiste.");
        default:
            return QString::fromLocal8Bit(std::strerror(error)) + u'.';
    }
}

QString randomSuffix() {
    // 62 letters and digits; the size minus 1 leaves out the terminating NUL, so bounded(62) picks
    // one of them.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix +=
            QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return suffix;
}

}  // namespace

namespace archivefile {

mode_t newFileMode(const QString& folder) {
    struct stat info {};
    // An empty folder means the current directory.
    const QByteArray name = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    // A setgid folder its group can write is shared, so the file gets read and write for owner and
    // group (0660); otherwise for the owner only (0600).
    if (::stat(name.constData(), &info) == 0 && (info.st_mode & S_ISGID) &&
        (info.st_mode & S_IWGRP))
        return S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    return S_IRUSR | S_IWUSR;
}

void removeUnfinished() noexcept {
    // exchange empties each slot as it reads it, so running this loop again unlinks nothing twice.
    for (std::atomic<const char*>& slot : g_unfinished)
        if (const char* names = slot.exchange(nullptr))
            removeNames(names);
}

}  // namespace archivefile

UnfinishedArchiveFile::UnfinishedArchiveFile(QString target, QString path)
    : m_target(std::move(target)), m_path(std::move(path)) {
    m_names =
        QFile::encodeName(m_path) + '\0' + QFile::encodeName(m_path + QStringLiteral("-journal"));
    // m_slot is -1 when every slot is taken.
    m_slot = takeSlot(m_names.constData());
}

UnfinishedArchiveFile::~UnfinishedArchiveFile() {
    // The slot is cleared first; the files are removed unless keep() succeeded.
    if (m_slot >= 0)
        g_unfinished[m_slot].store(nullptr);
    if (!m_kept)
        removeNames(m_names.constData());
}

Result<std::unique_ptr<UnfinishedArchiveFile>> UnfinishedArchiveFile::create(
    const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    const mode_t mode = archivefile::newFileMode(folder);
    int error = EEXIST;
    // Up to 100 names are tried while each one already exists, and any other errno ends the loop
    // and is reported. For example, target /d/Quarzo.mdb tries /d/Quarzo.mdb.creazione-aB3x9Q.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString path = target + QStringLiteral(".creazione-") + randomSuffix();
        // O_EXCL makes the open fail on a name already taken; O_NOFOLLOW refuses a symbolic link
        // there.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // Owned from here on: removed again whatever happens next.
        std::unique_ptr<UnfinishedArchiveFile> file(new UnfinishedArchiveFile(target, path));
        // Exactly the chosen mode, whatever the umask took away or would have let through.
        const int modeSet = ::fchmod(fd, mode);
        error = errno;
        ::close(fd);
        // When fchmod fails, `file` goes out of scope and removes the new file, and fchmod's errno
        // becomes the reported cause.
        if (modeSet == 0)
            return file;
    }
    return Error{dberrors::kArchiveExists,
                 QStringLiteral("Il file \"%1\" non può essere creato: %2")
                     .arg(QDir::toNativeSeparators(target), causeOf(error)),
                 kSource};
}

Status UnfinishedArchiveFile::keep() {
    // QFile::rename never replaces a file that is there.
    QFile file(m_path);
    // Checked before renaming as well, so the message can say another file took the name.
    if (QFileInfo::exists(m_target) || !file.rename(m_target))
        return Error{dberrors::kArchiveExists,
                     QStringLiteral("Il file \"%1\" non può essere creato: %2")
                         .arg(QDir::toNativeSeparators(m_target),
                              QFileInfo::exists(m_target)
                                  ? QStringLiteral("nel frattempo un altro file ha preso quel "
                                                   "nome, e non viene sostituito.")
                                  : file.errorString()),
                     kSource};
    // From here on, the destructor leaves the file, now at m_target, in place, and a signal
    // handler finds no slot to remove it through.
    m_kept = true;
    if (m_slot >= 0)
        g_unfinished[m_slot].store(nullptr);
    m_slot = -1;
    return {};
}

}  // namespace quarzo
