/*
 * Builds and runs the SQL on the patient table. RowReader prepares one single-row SELECT per kind
 * of read and reuses them. The patienttable functions insert, update, delete, reserve IDs and keep
 * the digest side table. Reads fetch every field but the picture, whose length stands in for it,
 * and with digests on also the picture's digest from the side table; a row found without a digest
 * gets one computed and stored under a write transaction. Writes bind only the edited columns,
 * with the picture bound last as a blob.
 */
#include "records/data/PatientTable.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/FieldValues.h"

#include <QStringList>

namespace quarzo {

using namespace patients;

namespace {

// The fields but the picture, the picture's size and (with `digests`) its digest kept.
QString columnList(bool digests) {
    // Column positions are fixed: each field before kPicture at its own index, the picture's
    // length at kPicture and the digest at kPicture + 1; rowOf() reads them by those positions.
    QStringList columns;
    for (int f = 0; f < kPicture; ++f)
        columns << quoted(Field(f));
    // The size alone: the engine does not load the picture to tell its length.
    columns << QStringLiteral("length(%1)").arg(quoted(kPicture));
    if (digests)
        columns << QStringLiteral(
                       "(SELECT \"Impronta\" FROM \"%1\" WHERE \"%1\".\"ID\" = "
                       "\"%2\".\"ID\")")
                       .arg(kDigestTable, kTable);
    return columns.join(u',');
}

StoredRow rowOf(const SqliteStatement& statement, bool digests) {
    StoredRow row;
    for (int f = 0; f < kPicture; ++f) {
        // A null column leaves its value unset, which the cursor reports as null.
        if (statement.isNull(f))
            continue;
        switch (info(Field(f)).kind) {
            case FieldKind::Counter:
                row.values[f] = statement.integer(f);
                break;
            case FieldKind::Date:
                row.values[f] = dateFromColumn(statement.text(f));
                break;
            default:
                row.values[f] = statement.text(f);
                break;
        }
    }
    // A null picture and an empty one both give a size of 0.
    row.pictureBytes = statement.isNull(kPicture) ? 0 : statement.integer(kPicture);
    if (digests)
        row.pictureDigest = storedPictureDigest(
            statement.isNull(kPicture + 1) ? QVariant() : QVariant(statement.text(kPicture + 1)),
            row.pictureBytes);
    return row;
}

bool lacksDigest(const std::optional<StoredRow>& row) {
    // Only a row that was found can lack a digest, so an empty read never starts the digest work
    // in read().
    return row && row->pictureDigest.isEmpty();
}

// The edited columns and their values, in row order, the picture last.
struct Assignments {
    QStringList columns;
    QList<QVariant> values;
};

Assignments assignmentsOf(const RecordEdits& edits) {
    Assignments out;
    // The ID is never assigned here: insert() prepends it when one was drawn, and update() uses it
    // only in the WHERE clause.
    for (int f = 0; f < kPicture; ++f)
        if (f != kId && edits.fields[f]) {
            out.columns << quoted(Field(f));
            out.values << toColumn(*edits.fields[f]);
        }
    // The picture gets a column but no entry in `values`; bindEdits() binds it as a blob after the
    // others, matching its place at the end of `columns`.
    if (edits.picture)
        out.columns << quoted(kPicture);
    return out;
}

// Binds the values of the edits from parameter `first` on; returns the next free parameter.
int bindEdits(SqliteStatement& statement, int first, const Assignments& assignments,
              const RecordEdits& edits) {
    // Parameters follow the order of assignments.columns, e.g. two edited fields and a picture
    // from `first` = 1 bind ?1, ?2 and the blob at ?3, and 4 is returned.
    int index = first;
    for (const QVariant& value : assignments.values)
        statement.bind(index++, value);
    if (edits.picture)
        statement.bindBlob(index++, *edits.picture);
    return index;
}

// Runs one statement in its own transaction.
template <typename Bind>
Status runWritten(SqliteConnection& connection, const QString& sql, Bind bind) {
    // Begin, prepare, bind, run and commit happen in that order; the first failing step's status
    // is returned and commit() is then not reached.
    WriteTransaction transaction(connection);
    if (Status s = transaction.begin(); !s)
        return s;
    SqliteStatement statement;
    if (Status s = statement.prepare(connection, sql); !s)
        return s;
    bind(statement);
    if (Status s = statement.run(); !s)
        return s;
    return transaction.commit();
}

}  // namespace

// Empty only when no field and no picture carries an edit; a field edited to a null value still
// counts, since only whether it is set is checked.
bool RecordEdits::isEmpty() const {
    for (const auto& field : fields)
        if (field)
            return false;
    return !picture;
}

Status RowReader::prepare(SqliteConnection& connection, const RecordSource& source, bool digests) {
    m_connection = &connection;
    m_digests = digests;
    m_source = source;
    // One statement per Read kind, stored at the index of its value; ?1 is the key (compared only
    // by Next, Previous and Key) and ?2 the filter pattern.
    for (int i = 0; i < kReads; ++i) {
        const auto which = Read(i);
        QStringList conditions;
        if (which == Read::Next)
            conditions << QStringLiteral("\"ID\" > ?1");
        else if (which == Read::Previous)
            conditions << QStringLiteral("\"ID\" < ?1");
        else if (which == Read::Key)
            conditions << QStringLiteral("\"ID\" = ?1");
        if (const auto field = source.filterField())
            conditions << QStringLiteral("quarzo_like(?2, %1)").arg(quoted(*field));
        QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(columnList(digests), kTable);
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        // Backward reads sort by descending ID so that LIMIT 1 gives the nearest lower row, e.g.
        // Previous from ID 15 over IDs 3, 9 and 20 gives 9.
        const bool backwards = which == Read::Last || which == Read::Previous;
        sql += backwards ? QStringLiteral(" ORDER BY \"ID\" DESC LIMIT 1")
                         : QStringLiteral(" ORDER BY \"ID\" LIMIT 1");
        if (Status s = m_statements[i].prepare(connection, sql); !s)
            return s;
    }
    return {};
}

Result<std::optional<StoredRow>> RowReader::read(Read which, qint64 key) {
    Result<std::optional<StoredRow>> row = readOnce(which, key);
    // The first read is returned as it is when it failed, when digests are off, or when it found
    // no row or a row that already has its digest.
    if (!row || !m_digests || !lacksDigest(*row))
        return row;
    // Under the write lock nobody changes the picture between the row read and its digest.
    WriteTransaction transaction(*m_connection);
    // A failed begin() is no error here: the row from the first read is returned without a digest.
    if (!transaction.begin())
        return row;  // busy: this once without digest (compared by size)
    // The row is read again under the write lock, so the picture read below belongs to this same
    // row; another program may have stored its digest meanwhile.
    row = readOnce(which, key);
    if (!row || !lacksDigest(*row))
        return row;
    std::optional<StoredRow> found = *row;
    const qint64 id = found->values[kId].toLongLong();
    const Result<QByteArray> picture = patienttable::readPicture(*m_connection, id);
    // A failed picture read becomes the error of the whole read, and nothing is committed.
    if (!picture)
        return picture.error();
    found->pictureDigest = pictureDigestOf(*picture);
    // The row keeps its computed digest even when storing it fails; only the commit is skipped
    // then.
    if (patienttable::storeDigest(*m_connection, id, found->pictureDigest))
        transaction.commit();
    return found;
}

Result<std::optional<StoredRow>> RowReader::readOnce(Read which, qint64 key) {
    SqliteStatement& statement = m_statements[int(which)];
    // The statements are reused: bind, one step (LIMIT 1), read the row, then reset so that the
    // next call can bind again.
    statement.bind(1, key);
    // The pattern is bound only when the source is not the whole table.
    if (!m_source.isTable())
        statement.bind(2, m_source.pattern());
    const Result<bool> found = statement.step();
    if (!found)
        return found.error();
    std::optional<StoredRow> row;
    // Finding no row gives an empty optional, which is a success, not an error.
    if (*found)
        row = rowOf(statement, m_digests);
    statement.reset();
    return row;
}

namespace patienttable {

Result<qint64> insert(SqliteConnection& connection, qint64 id, const RecordEdits& edits) {
    Assignments assignments = assignmentsOf(edits);
    // A drawn, positive ID is inserted explicitly as ?1; otherwise the engine assigns one, which
    // lastInsertId() reads back.
    if (id > 0)
        assignments.columns.prepend(quoted(kId));
    QString sql;
    // A record with no edits and no drawn ID is inserted with every column at its default.
    if (assignments.columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(kTable);
    } else {
        QStringList marks;
        // One mark per column, e.g. an ID and two edited fields give ?1,?2,?3.
        for (int i = 1; i <= assignments.columns.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                  .arg(kTable, assignments.columns.join(u','), marks.join(u','));
    }
    const Status s = runWritten(connection, sql, [&](SqliteStatement& statement) {
        int index = 1;
        if (id > 0)
            statement.bind(index++, id);
        bindEdits(statement, index, assignments, edits);
    });
    if (!s)
        return s.error();
    return connection.lastInsertId();
}

Result<bool> update(SqliteConnection& connection, qint64 id, const RecordEdits& edits) {
    const Assignments assignments = assignmentsOf(edits);
    // Nothing to set counts as success and touches no row.
    if (assignments.columns.isEmpty())
        return true;
    QStringList sets;
    for (int i = 0; i < assignments.columns.size(); ++i)
        sets << QStringLiteral("%1 = ?%2").arg(assignments.columns[i]).arg(i + 1);
    // The ID takes the parameter after the edits, e.g. two fields and a picture give ?1 to ?3 in
    // SET and ?4 in WHERE; bindEdits() returns that same index for the bind below.
    const QString sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"ID\" = ?%3")
                            .arg(kTable, sets.join(u','))
                            .arg(assignments.columns.size() + 1);
    qint64 changed = 0;
    WriteTransaction transaction(connection);
    if (Status s = transaction.begin(); !s)
        return s.error();
    SqliteStatement statement;
    if (Status s = statement.prepare(connection, sql); !s)
        return s.error();
    statement.bind(bindEdits(statement, 1, assignments, edits), id);
    if (Status s = statement.run(); !s)
        return s.error();
    // changes() is read before the commit so that it counts this UPDATE; 0 means no row has this
    // ID, reported as false rather than as an error.
    changed = connection.changes();
    if (Status s = transaction.commit(); !s)
        return s.error();
    return changed > 0;
}

Status remove(SqliteConnection& connection, qint64 id) {
    return runWritten(connection,
                      QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = ?1").arg(kTable),
                      [&](SqliteStatement& statement) { statement.bind(1, id); });
}

Result<qint64> reserveId(SqliteConnection& connection) {
    WriteTransaction transaction(connection);
    if (Status s = transaction.begin(); !s)
        return s.error();
    SqliteStatement next;
    // The next ID is one above both the table's counter in sqlite_sequence and its largest ID,
    // e.g. counter 20 with largest ID 17 gives 21; with neither present it gives 1.
    if (Status s = next.prepare(
            connection,
            QStringLiteral(
                "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0),"
                " coalesce((SELECT max(\"ID\") FROM \"%1\"), 0)) + 1")
                .arg(kTable));
        !s)
        return s.error();
    next.bind(1, kTable);
    const Result<bool> row = next.step();
    if (!row)
        return row.error();
    const qint64 id = next.integer(0);
    next.reset();

    // The counter is raised to the reserved ID, so the next ID drawn here starts above it.
    SqliteStatement store;
    if (Status s = store.prepare(
            connection, QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1"));
        !s)
        return s.error();
    store.bind(1, kTable);
    store.bind(2, id);
    if (Status s = store.run(); !s)
        return s.error();
    // No row updated means the table has no counter row yet, so the statement is prepared again as
    // an INSERT with the same two values.
    if (connection.changes() == 0) {
        if (Status s = store.prepare(
                connection,
                QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
            !s)
            return s.error();
        store.bind(1, kTable);
        store.bind(2, id);
        if (Status s = store.run(); !s)
            return s.error();
    }
    if (Status s = transaction.commit(); !s)
        return s.error();
    return id;
}

Result<QByteArray> readPicture(SqliteConnection& connection, qint64 id) {
    // The picture is read as a blob from the row with this ID.
    return connection.readBlob(kTable, info(kPicture).name, id);
}

bool keepDigests(SqliteConnection& connection) {
    SqliteStatement exists;
    if (!exists.prepare(connection, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE "
                                                   "type = 'table' AND name = ?1")))
        return false;
    exists.bind(1, kDigestTable);
    const Result<bool> row = exists.step();
    // The side table counts as kept only when the query ran, returned a row and counted it.
    const bool kept = row && *row && exists.integer(0) > 0;
    exists.reset();
    if (kept)
        return true;
    // A failed check or a read-only archive leaves digests off instead of trying to create the
    // table.
    if (!row || connection.isReadOnly())
        return false;
    // Any program's change of a picture drops its digest (worked out again when read): the
    // triggers use only the engine's own SQL, so every program can still write the archive.
    const QString sql = QStringLiteral(
                            "CREATE TABLE IF NOT EXISTS \"%1\" (\"ID\" INTEGER PRIMARY KEY, "
                            "\"Impronta\" TEXT NOT NULL);\n"
                            "CREATE TRIGGER IF NOT EXISTS \"%1_inserimento\" AFTER INSERT ON "
                            "\"%2\" BEGIN DELETE FROM \"%1\" WHERE \"ID\" = NEW.\"ID\"; END;\n"
                            "CREATE TRIGGER IF NOT EXISTS \"%1_modifica\" AFTER UPDATE OF "
                            "\"ID\", %3 ON \"%2\" BEGIN DELETE FROM \"%1\" WHERE \"ID\" IN "
                            "(OLD.\"ID\", NEW.\"ID\"); END;\n"
                            "CREATE TRIGGER IF NOT EXISTS \"%1_eliminazione\" AFTER DELETE ON "
                            "\"%2\" BEGIN DELETE FROM \"%1\" WHERE \"ID\" = OLD.\"ID\"; END;")
                            .arg(kDigestTable, kTable, quoted(kPicture));
    WriteTransaction transaction(connection);
    // Table and triggers are created in one transaction; the first failing step makes the result
    // false, and commit() is reached only when begin() and execute() both succeeded.
    return transaction.begin() && connection.execute(sql.toUtf8().constData()) &&
           transaction.commit();
}

Status storeDigest(SqliteConnection& connection, qint64 id, const QByteArray& digest) {
    SqliteStatement store;
    if (Status s = store.prepare(
            connection,
            QStringLiteral("INSERT OR REPLACE INTO \"%1\" (\"ID\", \"Impronta\") VALUES (?1, ?2)")
                .arg(kDigestTable));
        !s)
        return s;
    store.bind(1, id);
    // The digest bytes are stored as Latin-1 text in the TEXT column.
    store.bind(2, QString::fromLatin1(digest));
    return store.run();
}

}  // namespace patienttable
}  // namespace quarzo
