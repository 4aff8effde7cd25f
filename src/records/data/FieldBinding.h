#pragma once

#include "core/Error.h"
#include "records/data/PatientFields.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class QLabel;
class QLineEdit;
class QTextEdit;

namespace quarzo {

class DataCursor;
class PictureSurface;

// One control bound to a field of a cursor's current record. The binding keeps the control's
// last edit itself, so an edit is written even when the control is gone by then.
class FieldBinding {
  public:
    FieldBinding(DataCursor& cursor, patients::Field field) : m_cursor(cursor), m_field(field) {}
    virtual ~FieldBinding() = default;

    patients::Field field() const { return m_field; }
    // Shows the current record's value; `stored` is null for none. For `TeleRX` it is the
    // size of the stored picture in bytes and `id` the record to load it from.
    virtual void show(const QVariant& stored, qint64 id) = 0;

    bool isEdited() const { return m_edited; }
    void forgetEdit() { m_edited = false; }
    // The value the edit stores into the field (refused when it cannot be stored).
    virtual Result<QVariant> editedValue() const = 0;
    // The picture on screen, for `TeleRX`: the one an edit stores, else the stored one when it
    // was loaded to be shown (never loaded by this call).
    virtual QImage shownPicture() const { return {}; }

  protected:
    // The control changed: an edit unless the cursor is filling it.
    bool noteEdit();
    DataCursor& cursor() { return m_cursor; }

  private:
    DataCursor& m_cursor;
    patients::Field m_field;
    bool m_edited = false;
};

// A bound text: text box, label or notes box.
class TextBinding : public FieldBinding {
  public:
    using FieldBinding::FieldBinding;
    void show(const QVariant& stored, qint64 id) override;
    Result<QVariant> editedValue() const override;

  protected:
    ~TextBinding() override { QObject::disconnect(m_connection); }
    virtual void setShownText(const QString& text) = 0;
    void textEdited(const QString& text);
    QMetaObject::Connection m_connection;

  private:
    QString m_text;
};

class TextBoxBinding final : public TextBinding {
  public:
    TextBoxBinding(DataCursor& cursor, patients::Field field, QLineEdit* box);

  private:
    void setShownText(const QString& text) override;
    QPointer<QLineEdit> m_box;
};

class LabelBinding final : public TextBinding {
  public:
    LabelBinding(DataCursor& cursor, patients::Field field, QLabel* label);

  private:
    void setShownText(const QString& text) override;
    QPointer<QLabel> m_label;
};

// The notes are kept as plain text.
class NotesBinding final : public TextBinding {
  public:
    NotesBinding(DataCursor& cursor, patients::Field field, QTextEdit* notes);

  private:
    void setShownText(const QString& text) override;
    QPointer<QTextEdit> m_notes;
};

class PictureBinding final : public FieldBinding {
  public:
    PictureBinding(DataCursor& cursor, patients::Field field, PictureSurface* surface);
    ~PictureBinding() override { QObject::disconnect(m_connection); }
    void show(const QVariant& stored, qint64 id) override;
    Result<QVariant> editedValue() const override { return QVariant(); }
    QImage shownPicture() const override;

  private:
    QPointer<PictureSurface> m_surface;
    QImage m_picture;
    QMetaObject::Connection m_connection;
};

}  // namespace quarzo
