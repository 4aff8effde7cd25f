#pragma once

#include "core/Error.h"
#include "records/data/PatientFields.h"
#include "records/data/RecordSource.h"

#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTextEdit;

namespace quarzo {

class FieldBinding;
class PictureSurface;
class ArchiveConnection;
class RowReading;
struct StoredRow;
struct RecordEdits;
struct FieldConflict;

// Why a cursor is about to leave or write its current record.
enum class CursorAction {
    MoveFirst,
    MovePrevious,
    MoveNext,
    MoveLast,
    AddNew,
    Update,
    Delete,
    Find,
    Bookmark,
    Close,
    Unload
};

// A window's data cursor (`Data1`) on the patient table: the current record, its bound
// controls and the write-on-leave rule.
//
// Moving, seeking, adding, refreshing and closing first write the current record when a bound
// control changed it; each write is one transaction and sends only the changed fields. When a
// write or a read fails, the cursor stays where it was, keeps the pending changes, emits
// dataError() and returns the error; the next write tries them again.
// When changed fields were changed by someone else since the cursor read them (to values other
// than the ones being written), nothing is written: one message names them all with their
// values now, the typed values stay, and the next write (the user has been told) replaces the
// other values. When the record was deleted elsewhere, the user is asked whether to save what
// the controls show as a new record (offerAsNewRecord()).
// Statements never stay open between two calls, so several cursors (and programs) can share
// the file.
class DataCursor : public QObject {
    Q_OBJECT
  public:
    explicit DataCursor(QObject* parent = nullptr);
    ~DataCursor() override;

    // The archive (a file path or a server connection string); takes effect at the next opening
    // (refresh, or the first use).
    void setDatabaseName(const QString& path) { m_databaseName = path; }
    const QString& databaseName() const { return m_databaseName; }
    // The rows the cursor reads; takes effect at the next refresh.
    void setRecordSource(const RecordSource& source) { m_nextSource = source; }
    const RecordSource& recordSource() const { return m_nextSource; }

    // Writes the pending changes, closes and opens the cursor again on its source and makes
    // the first row current (none when the source is empty). One call does it all.
    Status refresh();
    Status moveFirst();
    Status movePrevious();
    Status moveNext();
    Status moveLast();
    // After the last row / before the first row; both on an empty source.
    bool isEof() const;
    bool isBof() const;

    // Writes the pending changes, then makes a new, empty record current and empties the
    // bound controls. The record is inserted when the cursor leaves it, if a bound control
    // changed it. Its ID is drawn when it is first changed and shown at once in the controls
    // bound to `ID` (when the archive cannot give one then, the write draws it).
    Status addNew();
    // Removes the current record; the cursor has no current record until it is moved.
    Status deleteRecord();
    // The index for seek(): only `PrimaryKey` (on `ID`) exists.
    Status setIndex(const QString& name);
    // Makes the record whose key equals `key` current. `key` is the ID as text; blanks around
    // it are ignored. No current record when none matches (that is not an error).
    Status seek(const QString& comparison, const QString& key);
    // Writes the pending changes now and stays on the record.
    Status update();
    // Drops the pending changes and shows the stored record again.
    void cancelUpdate();
    // Writes the pending changes and closes the cursor (when its window unloads).
    Status close();

    bool isOpen() const;
    bool hasCurrentRecord() const;
    bool isNewRecord() const;
    // The current record has changes not yet written.
    bool isChanged() const { return m_changed; }
    // A field of the current row by name, matched without regard to case; null when not set
    // or when there is no current row. `TeleRX` is read from the archive only when asked.
    QVariant value(QStringView fieldName) const;
    // The ID of the current record (also of a new record once drawn); 0 when none.
    qint64 currentId() const;

    // Bound controls. The cursor shows the current record in them and writes their edits.
    // Controls may be destroyed before the cursor: their last edits are kept by the binding.
    void bindTextBox(QLineEdit* box, QStringView fieldName);
    void bindLabel(QLabel* label, QStringView fieldName);
    void bindNotes(QTextEdit* notes, QStringView fieldName);
    void bindPicture(PictureSurface* surface, QStringView fieldName);

    // The stored picture bytes of a record (used by the picture surface when it draws).
    Result<QByteArray> readPictureBytes(qint64 id) const;

    // Used by the bindings: a bound control was edited by the user or set by the system.
    // False while the cursor itself fills the controls (that is no change).
    bool noteEdit();

  Q_SIGNALS:
    // The engine failed on an operation of this cursor.
    void dataError(const quarzo::Error& error);
    // The cursor is about to leave or write its current record; `changed` tells whether it
    // holds changes that will be written. Nothing can cancel the write.
    void beforeWrite(quarzo::CursorAction action, bool changed);
    // Another record became current (or none).
    void afterMove();

  private:
    enum class Place { Closed, Empty, BeforeFirst, AfterLast, Row, NoCurrent, NewRecord };
    enum class Go { First, Last, Next, Previous, Key };

    Status open();
    Status ensureOpen();
    Status leave(CursorAction action);
    enum class Collect { Edited, Shown };
    Result<RecordEdits> collect(Collect which) const;
    Status write();
    Status reportChangedElsewhere(const std::vector<FieldConflict>& conflicts);
    Status offerAsNewRecord();
    QString shownText(patients::Field field) const;
    void takeStored(patients::Field field, const QVariant& current);
    Status moveTo(Go where, qint64 key, CursorAction action);
    Status reread();
    void placeOn(const std::optional<StoredRow>& row, Go where, qint64 key);
    void emptyRow();
    Status drawNewId();
    void showRecord();
    void showIn(FieldBinding& binding);
    void clearEdits();
    Status fail(const Error& error);
    Status failOpening(const Error& engine);
    void addBinding(std::unique_ptr<FieldBinding> binding);

    QString m_databaseName;
    RecordSource m_source = RecordSource::table();
    RecordSource m_nextSource = RecordSource::table();
    std::shared_ptr<ArchiveConnection> m_connection;
    std::unique_ptr<RowReading> m_reader;

    Place m_place = Place::Closed;
    qint64 m_anchor = 0;  // the row's ID, the key sought, or the row before a new record
    std::unique_ptr<StoredRow> m_row;
    bool m_indexSet = false;

    bool m_changed = false;
    bool m_filling = false;
    std::vector<std::unique_ptr<FieldBinding>> m_bindings;
};

}  // namespace quarzo
