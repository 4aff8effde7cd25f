/*
 * Connects a DataCursor to its controls. Each binding listens to its control and asks the cursor
 * through noteEdit() whether a change counts as an edit. It keeps the edited text or picture
 * itself, so the cursor can collect the edit later even after the control is destroyed. The cursor
 * pushes stored values in through show(). Text bindings format them with displayText() and turn
 * edits back into values with storedValue(). The picture binding leaves loading the bytes to the
 * surface.
 */
#include "records/data/FieldBinding.h"

#include "records/data/DataCursor.h"
#include "records/data/FieldValues.h"
#include "records/data/PictureCodec.h"
#include "records/data/PictureSurface.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include <algorithm>

namespace quarzo {

namespace {

// The text without halves of characters: a box cut at its width in the middle of a character
// made of two UTF-16 units (an emoji, a rare ideogram) keeps neither half.
QString withoutHalfCharacters(const QString& text) {
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is copied only when both halves are adjacent and in order; a lone high
        // or low surrogate is dropped, e.g. a text cut after the high half of an emoji loses that
        // last unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            whole += c;
            whole += text[++i];
        } else if (!c.isSurrogate()) {
            whole += c;
        }
    }
    return whole;
}

}  // namespace

bool FieldBinding::noteEdit() {
    // While the cursor fills the controls it answers false, so the binding stays unedited and
    // keeps the value it was given.
    if (!m_cursor.noteEdit())
        return false;
    m_edited = true;
    return true;
}

void TextBinding::show(const QVariant& stored, qint64) {
    // The shown text is also kept as the binding's value, so an unedited binding's editedValue()
    // gives back the stored value as it was shown.
    m_text = displayText(field(), stored);
    setShownText(m_text);
}

Result<QVariant> TextBinding::editedValue() const {
    return storedValue(field(), m_text);
}

void TextBinding::textEdited(const QString& text) {
    // The textChanged fired by setShownText() during show() arrives while the cursor is filling,
    // so m_text keeps the formatted stored text.
    if (noteEdit())
        m_text = text;
}

TextBoxBinding::TextBoxBinding(DataCursor& cursor, patients::Field field, QLineEdit* box)
    : TextBinding(cursor, field), m_box(box) {
    // A card width of 0 means unlimited, so the box keeps its default maximum length.
    if (const int width = patients::info(field).cardWidth; width > 0)
        box->setMaxLength(width);
    m_connection = QObject::connect(box, &QLineEdit::textChanged, [this](const QString& text) {
        // When dropping half characters shortened the text, the box is set to the whole text and
        // this call returns; setText() fires textChanged again with the whole text, which then
        // reaches textEdited().
        if (const QString whole = withoutHalfCharacters(text); whole.size() != text.size()) {
            const int cursorAt = m_box->cursorPosition();
            m_box->setText(whole);  // edited again, whole
            // The caret is clamped to the new length, since the whole text can be shorter than the
            // old caret position.
            m_box->setCursorPosition(std::min(cursorAt, int(whole.size())));
            return;
        }
        textEdited(text);
    });
}

void TextBoxBinding::setShownText(const QString& text) {
    if (!m_box)
        return;
    // A stored text longer than the box accepts is shown whole, never cut.
    if (const int width = patients::info(field()).cardWidth; width > 0)
        m_box->setMaxLength(std::max<int>(width, int(text.size())));
    m_box->setText(text);
}

LabelBinding::LabelBinding(DataCursor& cursor, patients::Field field, QLabel* label)
    : TextBinding(cursor, field), m_label(label) {}

void LabelBinding::setShownText(const QString& text) {
    if (m_label)
        m_label->setText(text);
}

NotesBinding::NotesBinding(DataCursor& cursor, patients::Field field, QTextEdit* notes)
    : TextBinding(cursor, field), m_notes(notes) {
    // Pasted content enters as plain text, matching what toPlainText() hands to the edit.
    notes->setAcceptRichText(false);
    m_connection = QObject::connect(notes, &QTextEdit::textChanged, [this] {
        if (m_notes)
            textEdited(m_notes->toPlainText());
    });
}

void NotesBinding::setShownText(const QString& text) {
    if (m_notes)
        m_notes->setPlainText(text);
}

PictureBinding::PictureBinding(DataCursor& cursor, patients::Field field, PictureSurface* surface)
    : FieldBinding(cursor, field), m_surface(surface) {
    m_connection = QObject::connect(surface, &PictureSurface::pictureSet, [this](const QImage& p) {
        if (noteEdit())
            m_picture = p;
    });
}

QImage PictureBinding::shownPicture() const {
    // An edited picture, or one whose surface is gone, comes from the binding's own copy;
    // otherwise the surface's loaded picture, empty when it was never loaded.
    if (isEdited() || !m_surface)
        return m_picture;
    return m_surface->loadedPicture();
}

void PictureBinding::show(const QVariant& stored, qint64 id) {
    // The copy of an earlier edit is dropped before the new record is shown.
    m_picture = QImage();
    if (!m_surface)
        return;
    // `stored` holds the picture's size in bytes, so any positive size means a picture is stored.
    const bool present = stored.toLongLong() > 0;
    // The loader holds the cursor through a QPointer and the ID by value: once the cursor is
    // destroyed a load gives an empty image, as does a failed read or decode.
    QPointer<DataCursor> source(&cursor());
    m_surface->showStored(present, [source, id]() -> QImage {
        if (!source)
            return {};
        const Result<QByteArray> bytes = source->readPictureBytes(id);
        return bytes ? picturecodec::decode(*bytes) : QImage();
    });
}

}  // namespace quarzo
