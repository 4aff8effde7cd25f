/*
 * Decides where the patient archive lives and checks, before use, that a file archive can be
 * opened, written and read, turning each engine failure into an Italian message that names the
 * file. checkFile runs its steps in a fixed order: first that the file exists and is a database,
 * then its length against its header, the table layout, a read of the table and a brief write
 * lock. The first failure met is the one reported. Server names go to pgarchive at each entry
 * point, and create builds a file archive through the same target used for copies.
 */
#include "records/data/Archive.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/ArchiveCopy.h"
#include "records/data/PatientFields.h"
#include "records/data/server/PgArchive.h"
#include "records/data/Sqlite.h"
#include "records/data/SqliteArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sqlite3.h>

namespace quarzo::archive {

namespace {

// Source named in every Error built in this file.
const QString kSource = QStringLiteral("Archivio");

Error problem(qint64 number, const QString& text) {
    return Error{number, text, kSource};
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

Status verifyLayout(SqliteConnection& connection, const QString& path) {
    using namespace patients;
    SqliteStatement info;
    if (Status s =
            info.prepare(connection, QStringLiteral("PRAGMA table_info(\"%1\")").arg(kTable));
        !s)
        return s;
    // One flag per patient field, set when a column of that name is found.
    bool seen[kFieldCount] = {};
    bool idIsKey = false;
    for (;;) {
        const Result<bool> row = info.step();
        if (!row)
            return row.error();
        // step() gives false once past the last row.
        if (!*row)
            break;
        const auto field = fieldByName(info.text(1));
        if (!field)
            continue;
        seen[*field] = true;
        // ID must be declared INTEGER and be column 1 of the primary key.
        if (*field == kId)
            idIsKey = info.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
                      info.integer(5) == 1;
    }
    // Done with the statement before any message is built and returned.
    info.reset();
    const QString start =
        QStringLiteral("L'archivio dei pazienti \"%1\" non ha la struttura prevista: ")
            .arg(nativePath(path));
    bool any = false;
    for (bool s : seen)
        any = any || s;
    if (!any)
        return problem(dberrors::kArchiveLayout,
                       start + QStringLiteral("manca la tabella %1.").arg(kTable));
    // Only the first missing field, in field order, is named.
    for (int i = 0; i < kFieldCount; ++i)
        if (!seen[i])
            return problem(dberrors::kArchiveLayout,
                           start + QStringLiteral("nella tabella %1 manca il campo \"%2\".")
                                       .arg(kTable, fields()[i].name));
    if (!idIsKey)
        return problem(
            dberrors::kArchiveLayout,
            start +
                QStringLiteral("il campo \"ID\" non è la chiave numerica %1.").arg(kPrimaryKey));
    return {};
}

// `cause` is appended right after the word for damaged, so it carries its own leading punctuation
// (as verifyLength's does) or is empty.
Error damaged(const QString& path, const QString& cause) {
    return problem(dberrors::kArchiveDamaged,
                   QStringLiteral("L'archivio dei pazienti \"%1\" è danneggiato%2. Ripristinarlo "
                                  "dall'ultima copia di sicurezza.")
                       .arg(nativePath(path), cause));
}

// Translates an engine failure met while checking into the user's message.
Error checkFailure(const Error& engine, const QString& path) {
    const QString file = nativePath(path);
    // Engine errors carry kEngineBase plus the SQLite result code, so subtracting it recovers the
    // code; for example kEngineBase + SQLITE_BUSY gives the locked message. Only these primary
    // codes are matched, and any other keeps its own number and the engine's text.
    switch (engine.number - dberrors::kEngineBase) {
        case SQLITE_CORRUPT:
            return damaged(path, QString());
        case SQLITE_NOTADB:
            return problem(dberrors::kArchiveNotDatabase,
                           QStringLiteral("Il file \"%1\" non è un archivio dei pazienti: non "
                                          "contiene un database.")
                               .arg(file));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return problem(dberrors::kArchiveLocked,
                           QStringLiteral("L'archivio dei pazienti \"%1\" è bloccato da un altro "
                                          "programma. Chiudere l'altro programma e riavviare "
                                          "Quarzo.")
                               .arg(file));
        case SQLITE_READONLY:
            return problem(dberrors::kArchiveReadOnly,
                           QStringLiteral("L'archivio dei pazienti \"%1\" è di sola lettura: le "
                                          "modifiche non potrebbero essere salvate.")
                               .arg(file));
        default:
            return problem(engine.number,
                           QStringLiteral("L'archivio dei pazienti \"%1\" non può essere usato: %2")
                               .arg(file, engine.description));
    }
}

// A file cut short (a copy that stopped, a full disk) holds fewer pages than its header
// counts; the engine would find out only when it reads a page that is missing. Both sizes are
// read under one read lock, so that no other program changes the file in between.
Status verifyLength(SqliteConnection& db, const QString& path) {
    if (Status s = db.execute("BEGIN"); !s)
        return s;
    qint64 expected = 1;
    for (const char* pragma : {"PRAGMA page_count", "PRAGMA page_size"}) {
        SqliteStatement read;
        Status s = read.prepare(db, QString::fromLatin1(pragma));
        // A failed prepare is carried on as the row result, so both failures take the same
        // rollback path.
        const Result<bool> row = s ? read.step() : Result<bool>(s.error());
        if (!row) {
            db.execute("ROLLBACK");
            return row.error();
        }
        expected *= *row ? read.integer(0) : 0;
        read.reset();
    }
    // Size taken before COMMIT, while the lock still keeps writers out.
    const qint64 length = QFileInfo(path).size();
    db.execute("COMMIT");
    // Only a shorter file counts as damage; a longer one passes.
    if (length < expected)
        return damaged(path, QStringLiteral(": il file è più corto di quanto dice la sua "
                                            "intestazione (%1 byte invece di %2)")
                                 .arg(length)
                                 .arg(expected));
    return {};
}

}  // namespace

// Only failures whose number minus kEngineBase falls in 1 to 255, the range of primary SQLite
// result codes, are rewritten. Server names, non-engine numbers and extended codes come back
// unchanged. For example, kEngineBase + SQLITE_CORRUPT on a file name becomes the damaged-archive
// message.
Error describedFailure(const Error& failure, const QString& name) {
    const qint64 engineCode = failure.number - dberrors::kEngineBase;
    if (isServerName(name) || engineCode <= 0 || engineCode > 0xff)
        return failure;
    return checkFailure(failure, name);
}

// The environment variable wins over everything, even when it names a file; next comes a non-empty
// connection in the settings file, then the default file in the folder. An empty or blank
// connection value falls through to the file.
QString pathIn(const QString& applicationFolder) {
    if (const QString chosen = qEnvironmentVariable(kOverrideVariable); !chosen.isEmpty())
        return chosen;
    const QDir folder(applicationFolder);
    if (folder.exists(kSettingsFileName)) {
        const QSettings settings(folder.filePath(kSettingsFileName), QSettings::IniFormat);
        // A connection string with commas reads back as a list.
        const QString server = settings.value(kConnectionKey).toStringList().join(u',').trimmed();
        if (!server.isEmpty())
            return server;
    }
    return folder.filePath(kFileName);
}

// Server names are created by pgarchive. A file archive is built in a target that becomes the
// named file only at keep().
Status create(const QString& path) {
    if (isServerName(path))
        return pgarchive::create(path);
    // The same way as a copy: an empty table, then the reserved record, kept whole or not at all.
    auto target = sqlitearchive::createTarget(path);
    if (!target)
        return target.error();
    // The reserved ID with no edits. If this fails, the target is dropped on return and no file is
    // left at `path`.
    if (const Result<qint64> reserved =
            target.value()->archive().insert(patients::kReservedId, RecordEdits{});
        !reserved)
        return reserved.error();
    return target.value()->keep();
}

Status check(const QString& applicationFolder) {
    return checkFile(pathIn(applicationFolder));
}

Status checkFile(const QString& path) {
    if (isServerName(path))
        return pgarchive::check(path);
    const QString file = nativePath(path);
    const QFileInfo fileInfo(path);
    // Missing is checked before anything opens the file, so the engine never creates an empty one
    // here.
    if (!fileInfo.exists())
        return problem(dberrors::kArchiveMissing,
                       QStringLiteral("L'archivio dei pazienti \"%1\" non esiste. Crearlo con il "
                                      "comando: quarzo-archive create \"%1\"")
                           .arg(file));
    if (!fileInfo.isFile())
        return problem(dberrors::kArchiveNotDatabase,
                       QStringLiteral("\"%1\" non è un file: non può essere l'archivio dei "
                                      "pazienti.")
                           .arg(file));

    // Any failure to open read-write is reported as missing permissions, whatever the engine's
    // cause.
    auto opened = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite);
    if (!opened)
        return problem(dberrors::kArchiveReadOnly,
                       QStringLiteral("L'archivio dei pazienti \"%1\" non può essere aperto: "
                                      "mancano i permessi di lettura e scrittura.")
                           .arg(file));
    SqliteConnection& db = *opened.value();
    // A program that holds the file is reported without the long wait of normal use.
    sqlite3_busy_timeout(db.handle(), 250);

    // The first real read of the file. A file that is not a database, or whose header or schema is
    // damaged, fails here; a lock held by another program shows as busy.
    if (Status s = db.execute("SELECT count(*) FROM sqlite_schema"); !s)
        return checkFailure(s.error(), path);
    // Its damaged-file error is already the user's message; its engine failures still need
    // translating.
    if (Status s = verifyLength(db, path); !s)
        return s.error().number == dberrors::kArchiveDamaged ? s : checkFailure(s.error(), path);
    // Layout errors carry archive numbers at or above kArchiveMissing and go out as they are.
    // Anything lower is an engine failure met while reading the column list.
    if (Status s = verifyLayout(db, path); !s)
        return s.error().number >= dberrors::kArchiveMissing ? s : checkFailure(s.error(), path);
    // The table's own pages from its root down to the last record, a few reads on any size.
    const QByteArray lastRecord =
        QStringLiteral("SELECT max(\"ID\") FROM \"%1\"").arg(patients::kTable).toUtf8();
    if (Status s = db.execute(lastRecord.constData()); !s)
        return checkFailure(s.error(), path);
    // A read-write open can still end up read-only. The folder must be writable too, since the
    // engine creates its journal beside the archive. Both cases are reported as SQLITE_READONLY.
    if (db.isReadOnly() || !QFileInfo(fileInfo.absolutePath()).isWritable())
        return checkFailure(db.error(SQLITE_READONLY, kSource), path);

    // Takes the write lock and at once gives it up, writing nothing. If another program holds the
    // file, this fails as busy within the 250 ms timeout and is reported as locked.
    if (Status s = db.execute("BEGIN IMMEDIATE; ROLLBACK;"); !s)
        return checkFailure(s.error(), path);
    return {};
}

}  // namespace quarzo::archive
