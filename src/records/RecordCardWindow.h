#pragma once

#include "app/PlaceholderWindow.h"

namespace quarzo {

// frmScheda, the record card.
class RecordCardWindow : public PlaceholderWindow {
    Q_OBJECT
  public:
    explicit RecordCardWindow(WindowRegistry& windows);

    // Writes the pending changes of the card's record, reads the patient table again and
    // goes to its first record.
    void refreshCursor();

    // The record's file attributes ("Attributi File:").
    void setFileAttributes(const QString& text) { m_fileAttributes = text; }
    const QString& fileAttributes() const { return m_fileAttributes; }

private:
    QString m_fileAttributes;
};

}  // namespace quarzo
