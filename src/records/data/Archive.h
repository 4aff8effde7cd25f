#pragma once

#include "core/Error.h"

#include <QString>

namespace quarzo {

// The patient archive: the file Quarzo.mdb in the application folder, or a PostgreSQL server
// named in Quarzo.ini beside the program:
//     [Archivio]
//     Connessione=host=server.studio port=5432 dbname=quarzo user=studio
// The environment variable QUARZO_ARCHIVE (a file path or a connection string) overrides both.
namespace archive {

inline const QString kFileName = QStringLiteral("Quarzo.mdb");
inline const QString kSettingsFileName = QStringLiteral("Quarzo.ini");
inline const QString kConnectionKey = QStringLiteral("Archivio/Connessione");
inline const char kOverrideVariable[] = "QUARZO_ARCHIVE";

// The archive of an application folder: a file path or a server connection string.
QString pathIn(const QString& applicationFolder);

// Creates an empty archive holding only the reserved record: a file, or the table in a
// server's database. Refuses to replace one that exists. The archive appears whole or not at
// all.
Status create(const QString& path);

// Checks that the archive of an application folder can be used: it exists, is a database,
// can be written, is not locked by another program and has the patient table with all its
// fields. The error description is an Italian message for the user that names the file
// and the cause (a damaged file among them: cut short, or unreadable pages); the error number
// is one of dberrors::kArchive...
Status check(const QString& applicationFolder);

// The same check on an archive given by its path or connection string.
Status checkFile(const QString& path);

// A failure met while reading the archive `name`, told as the check tells it: an engine
// failure on a file becomes a message that names the file and the cause; a server's failures
// name their server already and stay as they are.
Error describedFailure(const Error& failure, const QString& name);

}  // namespace archive
}  // namespace quarzo
