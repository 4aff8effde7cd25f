#include "records/data/DataCursor.h"

#include "records/data/Archive.h"

#include "records/data/FieldBinding.h"
#include "records/data/FieldValues.h"
#include "records/data/PictureCodec.h"
#include "records/data/Sqlite.h"
#include "records/data/WildcardPattern.h"

#include <QStringList>

#include <limits>
#include <optional>
#include <utility>

namespace quarzo {

using namespace patients;

namespace {

const QString kSource = QStringLiteral("Data1");

// The key of a relative move: the current record once it has been written.
constexpr qint64 kFromCurrent = -1;

Error cursorError(const QString& text) {
    return Error{dberrors::kInvalidOperation, text, kSource};
}

QString selectList() {
    QStringList columns;
    for (int f = 0; f < kPicture; ++f)
        columns << quoted(Field(f));
    columns << QStringLiteral("length(%1)").arg(quoted(kPicture));
    return columns.join(u',');
}

}  // namespace

// The prepared reads of one cursor on one source.
class CursorStatements {
  public:
    enum Kind { First, Last, Next, Previous, Key, Count };

    Status prepare(SqliteConnection& connection, const RecordSource& source) {
        m_source = source;
        for (int kind = 0; kind < Count; ++kind) {
            QStringList conditions;
            if (kind == Next)
                conditions << QStringLiteral("\"ID\" > ?1");
            else if (kind == Previous)
                conditions << QStringLiteral("\"ID\" < ?1");
            else if (kind == Key)
                conditions << QStringLiteral("\"ID\" = ?1");
            if (const auto field = source.filterField())
                conditions << QStringLiteral("quarzo_like(?2, %1)").arg(quoted(*field));
            QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(selectList(), kTable);
            if (!conditions.isEmpty())
                sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
            const bool descending = kind == Last || kind == Previous;
            sql += descending ? QStringLiteral(" ORDER BY \"ID\" DESC LIMIT 1")
                              : QStringLiteral(" ORDER BY \"ID\" LIMIT 1");
            if (Status s = m_reads[kind].prepare(connection, sql); !s)
                return s;
        }
        return {};
    }

    // Runs one read; the statement stays positioned on the row until done() is called.
    Result<bool> read(Kind kind, qint64 key) {
        SqliteStatement& statement = m_reads[kind];
        statement.bind(1, key);
        if (!m_source.isTable())
            statement.bind(2, m_source.pattern());
        return statement.step();
    }
    SqliteStatement& statement(Kind kind) { return m_reads[kind]; }

  private:
    RecordSource m_source = RecordSource::table();
    SqliteStatement m_reads[Count];
};

DataCursor::DataCursor(QObject* parent) : QObject(parent) {}

DataCursor::~DataCursor() {
    // A window that forgot to close its cursor still gets its last edits written.
    if (isOpen() && m_changed) {
        const QSignalBlocker quiet(this);
        write();
    }
    m_statements.reset();
}

bool DataCursor::isOpen() const {
    return m_place != Place::Closed;
}

bool DataCursor::hasCurrentRecord() const {
    return m_place == Place::Row || m_place == Place::NewRecord;
}

bool DataCursor::isNewRecord() const {
    return m_place == Place::NewRecord;
}

bool DataCursor::isEof() const {
    return m_place == Place::Empty || m_place == Place::AfterLast;
}

bool DataCursor::isBof() const {
    return m_place == Place::Empty || m_place == Place::BeforeFirst;
}

qint64 DataCursor::currentId() const {
    if (!hasCurrentRecord())
        return 0;
    return m_values[kId].toLongLong();
}

QVariant DataCursor::value(QStringView fieldName) const {
    const auto field = fieldByName(fieldName);
    if (!field || !hasCurrentRecord())
        return {};
    if (*field == kPicture) {
        if (m_pictureBytes <= 0 || m_place == Place::NewRecord)
            return {};
        const Result<QByteArray> bytes = readPictureBytes(currentId());
        return bytes ? QVariant(*bytes) : QVariant();
    }
    return m_values[*field];
}

Status DataCursor::fail(const Error& error) {
    Q_EMIT dataError(error);
    return error;
}

// An archive that cannot be opened is described as the start-up check describes it: the file
// and the cause.
Status DataCursor::failOpening(const Error& engine) {
    const Status described = archive::checkFile(m_databaseName);
    return fail(described.ok() ? engine : described.error());
}

Status DataCursor::open() {
    auto opened = SqliteConnection::open(m_databaseName, SqliteConnection::Mode::ReadWrite);
    if (!opened)
        return failOpening(opened.error());
    registerWildcardFunction(opened.value()->handle());
    auto statements = std::make_unique<CursorStatements>();
    if (Status s = statements->prepare(*opened.value(), m_nextSource); !s)
        return failOpening(s.error());
    m_statements.reset();
    m_connection = opened.value();
    m_statements = std::move(statements);
    m_source = m_nextSource;
    m_place = Place::BeforeFirst;
    return {};
}

Status DataCursor::ensureOpen() {
    if (isOpen())
        return {};
    if (Status s = open(); !s)
        return s;
    return moveTo(Fetch::First, 0, CursorAction::MoveFirst);
}

Status DataCursor::refresh() {
    if (isOpen())
        if (Status s = leave(CursorAction::Close); !s)
            return s;
    if (Status s = open(); !s)
        return s;
    return moveTo(Fetch::First, 0, CursorAction::MoveFirst);
}

Status DataCursor::moveFirst() {
    if (Status s = ensureOpen(); !s)
        return s;
    return moveTo(Fetch::First, 0, CursorAction::MoveFirst);
}

Status DataCursor::moveLast() {
    if (Status s = ensureOpen(); !s)
        return s;
    return moveTo(Fetch::Last, 0, CursorAction::MoveLast);
}

Status DataCursor::moveNext() {
    if (Status s = ensureOpen(); !s)
        return s;
    switch (m_place) {
        case Place::Empty:
        case Place::AfterLast:
            return {};  // already past the end: nowhere further to go
        case Place::BeforeFirst:
            return moveTo(Fetch::First, 0, CursorAction::MoveNext);
        default:
            return moveTo(Fetch::Next, kFromCurrent, CursorAction::MoveNext);
    }
}

Status DataCursor::movePrevious() {
    if (Status s = ensureOpen(); !s)
        return s;
    switch (m_place) {
        case Place::Empty:
        case Place::BeforeFirst:
            return {};
        case Place::AfterLast:
            return moveTo(Fetch::Last, 0, CursorAction::MovePrevious);
        default:
            return moveTo(Fetch::Previous, kFromCurrent, CursorAction::MovePrevious);
    }
}

Status DataCursor::setIndex(const QString& name) {
    if (name.trimmed().compare(kPrimaryKey, Qt::CaseInsensitive) != 0)
        return fail(cursorError(QStringLiteral("L'indice \"%1\" non esiste.").arg(name)));
    m_indexSet = true;
    return {};
}

Status DataCursor::seek(const QString& comparison, const QString& key) {
    if (!m_indexSet)
        return fail(cursorError(QStringLiteral("Nessun indice impostato per la ricerca.")));
    if (comparison.trimmed() != QLatin1String("="))
        return fail(cursorError(QStringLiteral("Confronto \"%1\" non ammesso.").arg(comparison)));
    if (Status s = ensureOpen(); !s)
        return s;
    bool number = false;
    const qint64 id = key.trimmed().toLongLong(&number);
    if (!number) {
        // No row has such a key.
        if (Status s = leave(CursorAction::Find); !s)
            return s;
        m_place = Place::NoCurrent;
        showRecord();
        Q_EMIT afterMove();
        return {};
    }
    return moveTo(Fetch::Key, id, CursorAction::Find);
}

Status DataCursor::moveTo(Fetch kind, qint64 key, CursorAction action) {
    if (Status s = leave(action); !s)
        return s;
    if (key == kFromCurrent)
        key = m_anchor;
    bool found = false;
    if (Status s = fetch(kind, key, &found); !s)
        return s;
    placeOnFetched(found, kind, key);
    showRecord();
    Q_EMIT afterMove();
    return {};
}

void DataCursor::placeOnFetched(bool found, Fetch kind, qint64 key) {
    if (found) {
        m_place = Place::Row;
        m_anchor = m_values[kId].toLongLong();
        return;
    }
    switch (kind) {
        case Fetch::First:
        case Fetch::Last:
            m_place = Place::Empty;
            break;
        case Fetch::Next:
            m_place = Place::AfterLast;
            break;
        case Fetch::Previous:
            m_place = Place::BeforeFirst;
            break;
        case Fetch::Key:
            m_place = Place::NoCurrent;
            m_anchor = key;
            break;
    }
}

Status DataCursor::fetch(Fetch kind, qint64 key, bool* found) {
    const auto statementKind = static_cast<CursorStatements::Kind>(kind);
    const Result<bool> row = m_statements->read(statementKind, key);
    if (!row)
        return fail(row.error());
    *found = *row;
    SqliteStatement& statement = m_statements->statement(statementKind);
    if (*found) {
        for (int f = 0; f < kPicture; ++f) {
            const Field field = Field(f);
            if (statement.isNull(f))
                m_values[f] = QVariant();
            else if (info(field).kind == FieldKind::Counter)
                m_values[f] = statement.integer(f);
            else if (info(field).kind == FieldKind::Date)
                m_values[f] = dateFromColumn(statement.text(f));
            else
                m_values[f] = statement.text(f);
        }
        m_pictureBytes = statement.isNull(kPicture) ? 0 : statement.integer(kPicture);
    } else {
        m_values.fill(QVariant());
        m_pictureBytes = 0;
    }
    statement.reset();
    return {};
}

Status DataCursor::addNew() {
    if (Status s = ensureOpen(); !s)
        return s;
    if (Status s = leave(CursorAction::AddNew); !s)
        return s;
    if (m_place != Place::Row && m_place != Place::NoCurrent)
        m_anchor = m_place == Place::AfterLast ? std::numeric_limits<qint64>::max() : 0;
    m_place = Place::NewRecord;
    m_values.fill(QVariant());
    m_pictureBytes = 0;
    showRecord();
    Q_EMIT afterMove();
    return {};
}

Status DataCursor::deleteRecord() {
    if (Status s = ensureOpen(); !s)
        return s;
    Q_EMIT beforeWrite(CursorAction::Delete, m_changed);
    if (m_place == Place::NewRecord) {
        clearEdits();
        m_place = Place::NoCurrent;
        showRecord();
        return {};
    }
    if (m_place != Place::Row)
        return fail(cursorError(QStringLiteral("Nessun record corrente da eliminare.")));
    SqliteStatement remove;
    if (Status s = remove.prepare(
            *m_connection, QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = ?1").arg(kTable));
        !s)
        return fail(s.error());
    remove.bind(1, m_anchor);
    if (Status s = remove.run(); !s)
        return fail(s.error());
    clearEdits();
    m_place = Place::NoCurrent;
    m_values.fill(QVariant());
    m_pictureBytes = 0;
    showRecord();
    return {};
}

Status DataCursor::update() {
    if (Status s = ensureOpen(); !s)
        return s;
    if (Status s = leave(CursorAction::Update); !s)
        return s;
    if (m_place != Place::Row)
        return {};  // nothing current, or a new record that nothing changed
    bool found = false;
    if (Status s = fetch(Fetch::Key, m_anchor, &found); !s)
        return s;
    placeOnFetched(found, Fetch::Key, m_anchor);
    showRecord();
    return {};
}

void DataCursor::cancelUpdate() {
    clearEdits();
    if (m_place == Place::NewRecord)
        m_values.fill(QVariant());
    showRecord();
}

Status DataCursor::close() {
    if (!isOpen())
        return {};
    if (Status s = leave(CursorAction::Unload); !s)
        return s;
    m_statements.reset();
    m_connection.reset();
    m_place = Place::Closed;
    m_values.fill(QVariant());
    return {};
}

// Writes the current record when it was changed. On success the edits are forgotten; a new
// record becomes the inserted row (its ID is then the anchor for the next move).
Status DataCursor::leave(CursorAction action) {
    Q_EMIT beforeWrite(action, m_changed);
    if (!m_changed)
        return {};
    return write();
}

Status DataCursor::write() {
    // Gather the edited fields; the last edit wins when two controls share a field.
    std::array<std::optional<QVariant>, kFieldCount> edits;
    QByteArray picture;
    bool pictureEdited = false;
    for (const auto& binding : m_bindings) {
        if (!binding->isEdited() || binding->field() == kId)
            continue;
        if (binding->field() == kPicture) {
            picture = picturecodec::encode(binding->editedPicture());
            pictureEdited = true;
            continue;
        }
        Result<QVariant> value = binding->editedValue();
        if (!value)
            return fail(value.error());
        edits[binding->field()] = toColumn(*value);
    }

    QStringList columns;
    QList<QVariant> values;
    for (int f = 0; f < kPicture; ++f)
        if (edits[f]) {
            columns << quoted(Field(f));
            values << *edits[f];
        }
    if (pictureEdited)
        columns << quoted(kPicture);

    const bool inserting = m_place == Place::NewRecord;
    const qint64 drawnId = inserting ? m_values[kId].toLongLong() : m_anchor;
    QString sql;
    if (inserting) {
        QStringList names = columns;
        if (drawnId > 0)
            names.prepend(quoted(kId));
        QStringList marks;
        for (int i = 1; i <= names.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(kTable)
                              : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                    .arg(kTable, names.join(u','), marks.join(u','));
    } else {
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(columns[i]).arg(i + 1);
        sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"ID\" = ?%3")
                  .arg(kTable, sets.join(u','))
                  .arg(columns.size() + 1);
    }
    if (!inserting && columns.isEmpty()) {
        clearEdits();
        return {};
    }

    WriteTransaction transaction(*m_connection);
    if (Status s = transaction.begin(); !s)
        return fail(s.error());
    SqliteStatement statement;
    if (Status s = statement.prepare(*m_connection, sql); !s)
        return fail(s.error());
    int index = 1;
    if (inserting && drawnId > 0)
        statement.bind(index++, drawnId);
    for (const QVariant& value : values)
        statement.bind(index++, value);
    if (pictureEdited)
        statement.bindBlob(index++, picture);
    if (!inserting)
        statement.bind(index++, m_anchor);
    if (Status s = statement.run(); !s)
        return fail(s.error());
    const bool missing = !inserting && m_connection->changes() == 0;
    if (Status s = transaction.commit(); !s)
        return fail(s.error());

    if (inserting) {
        m_anchor = m_connection->lastInsertId();
        m_values[kId] = m_anchor;
        m_place = Place::Row;
    }
    clearEdits();
    if (missing)
        Q_EMIT dataError(cursorError(
            QStringLiteral("Il record ID n. %1 non è più nell'archivio: è stato eliminato e le "
                           "modifiche non sono state salvate.")
                .arg(m_anchor)));
    return {};
}

void DataCursor::clearEdits() {
    m_changed = false;
    for (const auto& binding : m_bindings)
        binding->forgetEdit();
}

bool DataCursor::noteEdit() {
    if (m_filling || m_place == Place::Closed)
        return false;
    if (!hasCurrentRecord())
        return false;  // nothing to change: no current record
    m_changed = true;
    if (m_place == Place::NewRecord && m_values[kId].isNull())
        drawNewId();
    return true;
}

// Reserves the ID of a new record in the archive's counter, so that the ID is known (and
// shown) before the record is inserted. If the archive cannot be written, the engine gives the
// ID at insertion instead.
void DataCursor::drawNewId() {
    const QString sequence = QStringLiteral("sqlite_sequence");
    WriteTransaction transaction(*m_connection);
    if (!transaction.begin())
        return;
    SqliteStatement next;
    if (!next.prepare(*m_connection,
                      QStringLiteral("SELECT max(coalesce((SELECT seq FROM %1 WHERE name = ?1), 0),"
                                     " coalesce((SELECT max(\"ID\") FROM \"%2\"), 0)) + 1")
                          .arg(sequence, kTable)))
        return;
    next.bind(1, kTable);
    const Result<bool> row = next.step();
    if (!row || !*row)
        return;
    const qint64 id = next.integer(0);
    next.reset();
    SqliteStatement store;
    if (!store.prepare(*m_connection,
                       QStringLiteral("UPDATE %1 SET seq = ?2 WHERE name = ?1").arg(sequence)))
        return;
    store.bind(1, kTable);
    store.bind(2, id);
    if (!store.run())
        return;
    if (m_connection->changes() == 0) {
        if (!store.prepare(
                *m_connection,
                QStringLiteral("INSERT INTO %1 (name, seq) VALUES (?1, ?2)").arg(sequence)))
            return;
        store.bind(1, kTable);
        store.bind(2, id);
        if (!store.run())
            return;
    }
    if (!transaction.commit())
        return;
    m_values[kId] = id;
    const bool filling = std::exchange(m_filling, true);
    for (const auto& binding : m_bindings)
        if (binding->field() == kId)
            binding->show(m_values[kId], id);
    m_filling = filling;
}

void DataCursor::showRecord() {
    const bool filling = std::exchange(m_filling, true);
    const bool current = hasCurrentRecord();
    for (const auto& binding : m_bindings) {
        const Field field = binding->field();
        if (field == kPicture)
            binding->show(
                current && m_place != Place::NewRecord ? QVariant(m_pictureBytes) : QVariant(),
                m_anchor);
        else
            binding->show(current ? m_values[field] : QVariant(), m_anchor);
    }
    m_filling = filling;
}

Result<QByteArray> DataCursor::readPictureBytes(qint64 id) const {
    if (!m_connection)
        return cursorError(QStringLiteral("L'archivio non è aperto."));
    SqliteStatement read;
    if (Status s =
            read.prepare(*m_connection, QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"ID\" = ?1")
                                            .arg(quoted(kPicture), kTable));
        !s)
        return s.error();
    read.bind(1, id);
    const Result<bool> row = read.step();
    if (!row)
        return row.error();
    QByteArray bytes = *row ? read.blob(0) : QByteArray();
    read.reset();
    return bytes;
}

void DataCursor::addBinding(std::unique_ptr<FieldBinding> binding) {
    FieldBinding* added = binding.get();
    m_bindings.push_back(std::move(binding));
    const bool filling = std::exchange(m_filling, true);
    if (hasCurrentRecord()) {
        const Field field = added->field();
        added->show(field == kPicture ? QVariant(m_pictureBytes) : m_values[field], m_anchor);
    } else {
        added->show(QVariant(), m_anchor);
    }
    m_filling = filling;
}

namespace {
Field boundField(QStringView name) {
    const auto field = fieldByName(name);
    Q_ASSERT_X(field, "DataCursor", "bound to a field that the patient table does not have");
    return field.value_or(kSurname);
}
}  // namespace

void DataCursor::bindTextBox(QLineEdit* box, QStringView fieldName) {
    addBinding(std::make_unique<TextBoxBinding>(*this, boundField(fieldName), box));
}

void DataCursor::bindLabel(QLabel* label, QStringView fieldName) {
    addBinding(std::make_unique<LabelBinding>(*this, boundField(fieldName), label));
}

void DataCursor::bindNotes(QTextEdit* notes, QStringView fieldName) {
    addBinding(std::make_unique<NotesBinding>(*this, boundField(fieldName), notes));
}

void DataCursor::bindPicture(PictureSurface* surface, QStringView fieldName) {
    addBinding(std::make_unique<PictureBinding>(*this, boundField(fieldName), surface));
}

}  // namespace quarzo
