#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <sys/types.h>

namespace quarzo {

namespace archivefile {

// Who may read a new archive file made in `folder`: its owner only (0600); in a folder that a
// group shares (group-writable with the set-group-ID bit, so that new files belong to the
// folder's group), the owner and that group (0660). Whatever the umask. The engine gives an
// archive's journal the archive's own mode; an existing archive keeps the mode it has.
mode_t newFileMode(const QString& folder);

// Removes every unfinished archive file that is still there (see UnfinishedArchiveFile), with
// its journal. Only async-signal-safe calls: for a handler of SIGINT and SIGTERM, which then
// ends the program.
void removeUnfinished() noexcept;

}  // namespace archivefile

// A new archive file filled under a name of its own beside its target (`<target>.creazione-`
// and six random characters), created exclusively with newFileMode(), so that no file of the
// user's is ever replaced or removed. keep() renames it to the target; otherwise the file and
// its journal are removed when the object goes, or by archivefile::removeUnfinished().
class UnfinishedArchiveFile {
  public:
    static Result<std::unique_ptr<UnfinishedArchiveFile>> create(const QString& target);
    ~UnfinishedArchiveFile();
    UnfinishedArchiveFile(const UnfinishedArchiveFile&) = delete;
    UnfinishedArchiveFile& operator=(const UnfinishedArchiveFile&) = delete;

    const QString& path() const { return m_path; }
    // Renames the file to its target; refused when the target exists by now. Close every
    // connection to the file first.
    Status keep();

  private:
    UnfinishedArchiveFile(QString target, QString path);

    QString m_target;
    QString m_path;
    // The file and its journal, NUL-terminated one after the other, as removeUnfinished()
    // finds them.
    QByteArray m_names;
    int m_slot = -1;
    bool m_kept = false;
};

}  // namespace quarzo
