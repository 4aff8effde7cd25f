#include "records/data/DataCursor.h"

#include "platform/Prompts.h"
#include "records/data/Archive.h"
#include "records/data/ArchiveConnection.h"
#include "records/data/FieldBinding.h"
#include "records/data/FieldValues.h"
#include "records/data/PatientTable.h"
#include "records/data/PictureCodec.h"
#include "records/data/Sqlite.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

namespace quarzo {

using namespace patients;

namespace {

const QString kSource = QStringLiteral("Data1");

// The key of a relative move: the current record once it has been written.
constexpr qint64 kFromCurrent = -1;

// What this program last wrote into each field of each record, per archive: the values that
// its own cursors may find changed without another workstation having changed them.
class OwnWrites {
  public:
    void note(const QString& archive, qint64 id, Field field, const QVariant& value) {
        m_values.insert(key(archive, id, field), value);
    }
    // A list noted for a field holds each of its values (a picture: its size and digest).
    bool holds(const QString& archive, qint64 id, Field field, const QVariant& value) const {
        const auto found = m_values.constFind(key(archive, id, field));
        if (found == m_values.cend())
            return false;
        if (found->typeId() == QMetaType::QVariantList)
            return found->toList().contains(value);
        return *found == value;
    }

  private:
    static QString key(const QString& archive, qint64 id, Field field) {
        return archive + u'\n' + QString::number(id) + u'\n' + QString::number(int(field));
    }
    QHash<QString, QVariant> m_values;
};

OwnWrites& ownWrites() {
    static OwnWrites writes;
    return writes;
}

Error cursorError(const QString& text) {
    return Error{dberrors::kInvalidOperation, text, kSource};
}

Field boundField(QStringView name) {
    const auto field = fieldByName(name);
    Q_ASSERT_X(field, "DataCursor", "bound to a field that the patient table does not have");
    return field.value_or(kSurname);
}

// Shows values in the bound controls without counting it as a change.
class Filling {
  public:
    explicit Filling(bool& flag) : m_flag(flag), m_was(std::exchange(flag, true)) {}
    ~Filling() { m_flag = m_was; }

  private:
    bool& m_flag;
    bool m_was;
};

}  // namespace

DataCursor::DataCursor(QObject* parent) : QObject(parent), m_row(std::make_unique<StoredRow>()) {}

DataCursor::~DataCursor() {
    // A window that forgot to close its cursor still gets its last edits written.
    if (isOpen() && m_changed) {
        const QSignalBlocker quiet(this);
        write();
    }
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
    return hasCurrentRecord() ? m_row->values[kId].toLongLong() : 0;
}

QVariant DataCursor::value(QStringView fieldName) const {
    const auto field = fieldByName(fieldName);
    if (!field || !hasCurrentRecord())
        return {};
    if (*field == kPicture) {
        if (m_row->pictureBytes <= 0 || isNewRecord())
            return {};
        const Result<QByteArray> bytes = readPictureBytes(currentId());
        return bytes ? QVariant(*bytes) : QVariant();
    }
    return m_row->values[*field];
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
    auto opened = ArchiveConnection::open(m_databaseName);
    if (!opened)
        return failOpening(opened.error());
    auto reader = opened.value()->reader(m_nextSource);
    if (!reader)
        return failOpening(reader.error());
    m_reader.reset();
    m_connection = opened.value();
    m_reader = std::move(reader).value();
    m_source = m_nextSource;
    m_place = Place::BeforeFirst;
    return {};
}

Status DataCursor::ensureOpen() {
    if (isOpen())
        return {};
    if (Status s = open(); !s)
        return s;
    return moveTo(Go::First, 0, CursorAction::MoveFirst);
}

Status DataCursor::refresh() {
    if (isOpen())
        if (Status s = leave(CursorAction::Close); !s)
            return s;
    if (Status s = open(); !s)
        return s;
    return moveTo(Go::First, 0, CursorAction::MoveFirst);
}

Status DataCursor::moveFirst() {
    if (Status s = ensureOpen(); !s)
        return s;
    return moveTo(Go::First, 0, CursorAction::MoveFirst);
}

Status DataCursor::moveLast() {
    if (Status s = ensureOpen(); !s)
        return s;
    return moveTo(Go::Last, 0, CursorAction::MoveLast);
}

Status DataCursor::moveNext() {
    if (Status s = ensureOpen(); !s)
        return s;
    switch (m_place) {
        case Place::Empty:
        case Place::AfterLast:
            return {};  // already past the end: nowhere further to go
        case Place::BeforeFirst:
            return moveTo(Go::First, 0, CursorAction::MoveNext);
        default:
            return moveTo(Go::Next, kFromCurrent, CursorAction::MoveNext);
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
            return moveTo(Go::Last, 0, CursorAction::MovePrevious);
        default:
            return moveTo(Go::Previous, kFromCurrent, CursorAction::MovePrevious);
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
        placeOn(std::nullopt, Go::Key, 0);
        showRecord();
        Q_EMIT afterMove();
        return {};
    }
    return moveTo(Go::Key, id, CursorAction::Find);
}

Status DataCursor::moveTo(Go where, qint64 key, CursorAction action) {
    if (Status s = leave(action); !s)
        return s;
    if (key == kFromCurrent)
        key = m_anchor;
    const Result<std::optional<StoredRow>> row =
        m_reader->read(static_cast<RowReader::Read>(where), key);
    if (!row)
        return fail(row.error());
    placeOn(*row, where, key);
    showRecord();
    Q_EMIT afterMove();
    return {};
}

// Reads the current row again after it was written.
Status DataCursor::reread() {
    const Result<std::optional<StoredRow>> row = m_reader->read(RowReader::Read::Key, m_anchor);
    if (!row)
        return fail(row.error());
    placeOn(*row, Go::Key, m_anchor);
    showRecord();
    return {};
}

void DataCursor::placeOn(const std::optional<StoredRow>& row, Go where, qint64 key) {
    if (row) {
        *m_row = *row;
        m_place = Place::Row;
        m_anchor = m_row->values[kId].toLongLong();
        return;
    }
    emptyRow();
    switch (where) {
        case Go::First:
        case Go::Last:
            m_place = Place::Empty;
            break;
        case Go::Next:
            m_place = Place::AfterLast;
            break;
        case Go::Previous:
            m_place = Place::BeforeFirst;
            break;
        case Go::Key:
            m_place = Place::NoCurrent;
            m_anchor = key;
            break;
    }
}

void DataCursor::emptyRow() {
    *m_row = StoredRow();
}

Status DataCursor::addNew() {
    if (Status s = ensureOpen(); !s)
        return s;
    if (Status s = leave(CursorAction::AddNew); !s)
        return s;
    // A move from the new record goes on from the row it was added after.
    if (m_place != Place::Row && m_place != Place::NoCurrent)
        m_anchor = m_place == Place::AfterLast ? std::numeric_limits<qint64>::max() : 0;
    m_place = Place::NewRecord;
    emptyRow();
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
    if (Status s = m_connection->remove(m_anchor); !s)
        return fail(s.error());
    clearEdits();
    m_place = Place::NoCurrent;
    emptyRow();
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
    return reread();
}

void DataCursor::cancelUpdate() {
    clearEdits();
    if (isNewRecord())
        emptyRow();
    showRecord();
}

Status DataCursor::close() {
    if (!isOpen())
        return {};
    if (Status s = leave(CursorAction::Unload); !s)
        return s;
    m_reader.reset();
    m_connection.reset();
    m_place = Place::Closed;
    emptyRow();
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

// The values to write: the edited fields only, or everything the bound controls show (the
// typed edits, the values read and the picture on screen). The last edit wins when two controls
// share a field. The picture shown is the one put on the surface, or the stored one when it was
// loaded to be seen: a picture never loaded was never seen.
Result<RecordEdits> DataCursor::collect(Collect which) const {
    RecordEdits edits;
    for (const auto& binding : m_bindings) {
        const Field field = binding->field();
        const bool edited = binding->isEdited();
        if (field == kId || (which == Collect::Edited && !edited))
            continue;
        if (field == kPicture) {
            const QImage picture = binding->shownPicture();
            if (edited || (!edits.picture && !picture.isNull()))
                edits.picture = picturecodec::encode(picture);
            continue;
        }
        if (!edited && edits.fields[field])
            continue;
        const Result<QVariant> value = binding->editedValue();
        if (!value)
            return value.error();
        edits.fields[field] = *value;
    }
    return edits;
}

Status DataCursor::write() {
    const Result<RecordEdits> collected = collect(Collect::Edited);
    if (!collected)
        return fail(collected.error());
    const RecordEdits& edits = *collected;

    if (isNewRecord()) {
        // A record goes in under an ID drawn beforehand, kept until it is in: when the answer
        // to an insert is lost, the archive tells by that ID whether the record is there.
        if (m_row->values[kId].isNull())
            if (Status s = drawNewId(); !s)
                return fail(s.error());
        const Result<qint64> inserted =
            m_connection->insert(m_row->values[kId].toLongLong(), edits);
        if (!inserted)
            return fail(inserted.error());
        m_anchor = *inserted;
        m_row->values[kId] = m_anchor;
        m_place = Place::Row;
        clearEdits();
        return {};
    }

    Result<UpdateOutcome> updated = m_connection->update(m_anchor, edits, *m_row);
    // A field last written by this program (its card and workspace share records) is no
    // conflict: the row is read as that write left it, and the write is tried again. Fields
    // that another workstation changed are all reported in one message.
    for (int retries = 0; updated && updated->kind == UpdateOutcome::Kind::ChangedElsewhere;
         ++retries) {
        std::vector<FieldConflict> elsewhere;
        for (const FieldConflict& conflict : updated->conflicts) {
            takeStored(conflict.field, conflict.current);
            if (retries >= kFieldCount ||
                !ownWrites().holds(m_databaseName, m_anchor, conflict.field, conflict.current))
                elsewhere.push_back(conflict);
        }
        if (!elsewhere.empty())
            return reportChangedElsewhere(elsewhere);
        updated = m_connection->update(m_anchor, edits, *m_row);
    }
    if (!updated)
        return fail(updated.error());
    if (updated->kind == UpdateOutcome::Kind::Missing)
        return offerAsNewRecord();
    // The row now holds what was written: the next write compares with it.
    for (int f = 0; f < kPicture; ++f)
        if (edits.fields[f]) {
            m_row->values[f] = *edits.fields[f];
            ownWrites().note(m_databaseName, m_anchor, Field(f), *edits.fields[f]);
        }
    if (edits.picture) {
        m_row->pictureBytes = edits.picture->size();
        m_row->pictureDigest = pictureDigestOf(*edits.picture);
        ownWrites().note(m_databaseName, m_anchor, kPicture,
                         QVariantList{m_row->pictureBytes, m_row->pictureDigest});
    }
    clearEdits();
    return {};
}

// The record was deleted by another workstation while this one held edits of it. Nothing on
// screen is dropped: the user may keep it all as a new record (every bound value as shown, the
// typed edits and the picture on screen), which becomes current with its new ID; the move that
// was interrupted then goes on from it. Answered No, the edits stay pending in the controls and
// the move is cancelled: a user who said no to saving them did not ask to lose them either, so
// they go only when the changes are cancelled (or saved as a new record at the next attempt).
Status DataCursor::offerAsNewRecord() {
    QStringList patient;
    for (const Field field : {kSurname, kName})
        if (const QString text = shownText(field).trimmed(); !text.isEmpty())
            patient << text;
    const QString who =
        patient.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(patient.join(u' '));
    const Result<RecordEdits> shown = collect(Collect::Shown);
    if (!shown)
        return fail(shown.error());
    const bool withPicture = shown->picture && !shown->picture->isEmpty();
    const Answer answer = prompts().message(
        QStringLiteral("Il record ID n. %1%2 è stato eliminato da un'altra postazione dopo che "
                       "questa lo aveva letto: le modifiche non vi possono essere salvate.\n\n"
                       "Salvare %3 sullo schermo come nuovo record?")
            .arg(m_anchor)
            .arg(who,
                 withPicture ? QStringLiteral("i dati e l'immagine") : QStringLiteral("i dati")),
        MessageIcon::Question, MessageButtons::YesNo);
    if (answer != Answer::Yes)
        return fail(Error{dberrors::kRecordDeleted,
                          QStringLiteral("Il record ID n. %1%2 è stato eliminato da un'altra "
                                         "postazione: le modifiche non sono state salvate e sono "
                                         "rimaste sullo schermo. Salvare di nuovo per tenerle in "
                                         "un nuovo record, oppure annullare le modifiche.")
                              .arg(m_anchor)
                              .arg(who),
                          kSource});
    const Result<qint64> inserted = m_connection->insert(0, *shown);
    if (!inserted)
        return fail(inserted.error());
    emptyRow();
    for (int f = 0; f < kPicture; ++f)
        if (shown->fields[f])
            m_row->values[f] = *shown->fields[f];
    m_row->values[kId] = *inserted;
    if (shown->picture) {
        m_row->pictureBytes = shown->picture->size();
        m_row->pictureDigest = pictureDigestOf(*shown->picture);
    }
    m_anchor = *inserted;
    m_place = Place::Row;
    clearEdits();
    showRecord();
    Q_EMIT afterMove();
    return {};
}

// The text a field shows: the last edit of a control bound to it, else the value read.
QString DataCursor::shownText(Field field) const {
    QString text = displayText(field, m_row->values[field]);
    for (const auto& binding : m_bindings)
        if (binding->field() == field && binding->isEdited())
            if (const Result<QVariant> value = binding->editedValue())
                text = displayText(field, *value);
    return text;
}

void DataCursor::takeStored(Field field, const QVariant& current) {
    if (field == kPicture && current.typeId() == QMetaType::QByteArray)
        m_row->pictureDigest = current.toByteArray();
    else if (field == kPicture)
        m_row->pictureBytes = current.toLongLong();
    else
        m_row->values[field] = current;
}

// Nothing was written; the typed values stay in the controls. The other workstation's values
// become the ones read, so that writing again (after this message) replaces them all at once.
Status DataCursor::reportChangedElsewhere(const std::vector<FieldConflict>& conflicts) {
    QStringList named;
    for (const FieldConflict& conflict : conflicts) {
        QString field = QStringLiteral("\"%1\"").arg(info(conflict.field).name);
        if (conflict.field != kPicture)
            field += QStringLiteral(" (ora contiene \"%1\")")
                         .arg(displayText(conflict.field, conflict.current));
        named << field;
    }
    QString text;
    if (named.size() == 1) {
        text = QStringLiteral(
            "Il campo %1 del record ID n. %2 è stato modificato da un'altra "
            "postazione dopo che questa lo aveva letto. Le modifiche non sono "
            "state salvate e il valore digitato è rimasto sullo schermo: salvare "
            "di nuovo per sostituire l'altro valore, oppure annullare le "
            "modifiche.");
    } else {
        const QString last = named.takeLast();
        named = QStringList{named.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last};
        text = QStringLiteral(
            "I campi %1 del record ID n. %2 sono stati modificati da un'altra "
            "postazione dopo che questa li aveva letti. Le modifiche non sono "
            "state salvate e i valori digitati sono rimasti sullo schermo: "
            "salvare di nuovo per sostituire gli altri valori, oppure annullare "
            "le modifiche.");
    }
    return fail(
        Error{dberrors::kChangedElsewhere, text.arg(named.constFirst()).arg(m_anchor), kSource});
}

void DataCursor::clearEdits() {
    m_changed = false;
    for (const auto& binding : m_bindings)
        binding->forgetEdit();
}

bool DataCursor::noteEdit() {
    if (m_filling || !hasCurrentRecord())
        return false;  // the cursor is filling the controls, or there is no record to change
    m_changed = true;
    if (isNewRecord() && m_row->values[kId].isNull())
        drawNewId();  // when it fails, the write draws the ID
    return true;
}

// Reserves the ID of a new record in the archive's counter, so that the ID is known (and
// shown) before the record is inserted. When the archive cannot give one now, the write
// draws it.
Status DataCursor::drawNewId() {
    const Result<qint64> id = m_connection->reserveId();
    if (!id)
        return id.error();
    m_row->values[kId] = *id;
    const Filling filling(m_filling);
    for (const auto& binding : m_bindings)
        if (binding->field() == kId)
            binding->show(m_row->values[kId], *id);
    return {};
}

void DataCursor::showRecord() {
    const Filling filling(m_filling);
    for (const auto& binding : m_bindings)
        showIn(*binding);
}

// The picture of a stored row is shown from the archive; a new record has none yet.
void DataCursor::showIn(FieldBinding& binding) {
    const Field field = binding.field();
    if (field == kPicture)
        binding.show(m_place == Place::Row ? QVariant(m_row->pictureBytes) : QVariant(), m_anchor);
    else
        binding.show(hasCurrentRecord() ? m_row->values[field] : QVariant(), m_anchor);
}

// The picture read for the current record is the one its edits start from: a later write of
// the picture finds out by its digest whether another workstation replaced it since. Once a
// new picture waits to be written, a picture read is no longer what it replaces.
Result<QByteArray> DataCursor::readPictureBytes(qint64 id) const {
    if (!m_connection)
        return cursorError(QStringLiteral("L'archivio non è aperto."));
    Result<QByteArray> bytes = m_connection->readPicture(id);
    const bool pictureEdited = std::any_of(
        m_bindings.cbegin(), m_bindings.cend(),
        [](const auto& binding) { return binding->field() == kPicture && binding->isEdited(); });
    if (bytes && m_place == Place::Row && id == m_anchor && !pictureEdited) {
        m_row->pictureBytes = bytes->size();
        m_row->pictureDigest = pictureDigestOf(*bytes);
    }
    return bytes;
}

void DataCursor::addBinding(std::unique_ptr<FieldBinding> binding) {
    m_bindings.push_back(std::move(binding));
    const Filling filling(m_filling);
    showIn(*m_bindings.back());
}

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
