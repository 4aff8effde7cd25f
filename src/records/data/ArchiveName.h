#pragma once

#include <QString>

namespace quarzo::archive {

// The text that stands for a hidden password.
inline const QString kHiddenPassword = QStringLiteral("***");

// An archive name as it may be shown or printed: a server connection string with every
// password replaced by kHiddenPassword. Passwords are the values of `password` and
// `sslpassword` (spaced around "=", quoted with '...' and backslash escapes, or not: an
// unquoted value goes on up to the next "keyword="), the password of a postgresql:// address
// (postgresql://user:secret@host/db) and its `password` parameter (?password=...), also in a
// connection string given as `dbname`. A file path stays as it is.
QString redacted(const QString& name);

// A text that may quote the name or pieces of it (a message of the server's library about a
// connection string it cannot read) with every password of the name hidden as in redacted(),
// also where only a part of it (a word) appears.
QString redactedText(const QString& text, const QString& name);

}  // namespace quarzo::archive
