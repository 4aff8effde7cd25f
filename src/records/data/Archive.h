#pragma once

#include "core/Error.h"

#include <QString>

namespace quarzo {

// The patient archive: the file Quarzo.mdb in the application folder.
namespace archive {

inline const QString kFileName = QStringLiteral("Quarzo.mdb");

// The archive file of an application folder.
QString pathIn(const QString& applicationFolder);

// Creates an empty archive holding only the reserved record. Refuses to replace a file that
// exists. The file appears whole or not at all.
Status create(const QString& path);

// Checks that the archive of an application folder can be used: it exists, is a database,
// can be written, is not locked by another program and has the patient table with all its
// fields. The error description is an Italian message for the user that names the file
// and the cause; the error number is one of dberrors::kArchive...
Status check(const QString& applicationFolder);

// The same check on an archive file given by its path.
Status checkFile(const QString& path);

}  // namespace archive
}  // namespace quarzo
