#pragma once

#include "core/Regional.h"

#include <QLocale>
#include <QString>
#include <QStringView>

class QLineEdit;

namespace quarzo {

// The rules that the card's fields must satisfy, with their messages.
namespace recordrules {

enum class CompletenessCheck {
    FourFields,  // surname, name, archiving date, reference
    TwoFields,   // surname, name
    Extended     // surname, name, date of birth, archiving date and the card's marker box
};

// The texts of the card's boxes that the checks look at.
struct CardTexts {
    QString surname;
    QString name;
    QString birthDate;
    QString archiveDate;
    QString reference;
    QString marker;  // the hidden marker box, which nothing fills
};

QString incompleteMessage(CompletenessCheck check);
// A text counts as filled when it is not empty (blanks count).
bool isComplete(CompletenessCheck check, const CardTexts& texts);
// Shows the check's message (title "Richiesta dati", warning icon) when a field is missing;
// true when the record is complete.
bool requireComplete(CompletenessCheck check, const CardTexts& texts);

// True when the whole text reads as a number: an optional sign, digits with the locale's
// thousands separators, the locale's decimal separator, an exponent, blanks around it.
bool readsAsNumber(QStringView text, const QLocale& locale = regionalLocale());
// True when the text is a date as the card accepts it.
bool readsAsDate(QStringView text);

inline const QString kInvalidCharacters = QStringLiteral("I caratteri immessi non sono validi!");
inline const QString kWrongBirthDate = QStringLiteral(
    "Data errata!  Digita ad es.: 3 1 90,  la formattazione avverrà automaticamente. ");
inline const QString kWrongArchiveDate = QStringLiteral("Data non corretta ");

// The card's boxes that `ValidateCardFields` checks.
struct CardBoxes {
    QLineEdit* surname = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* birthDate = nullptr;
    QLineEdit* archiveDate = nullptr;
};

// `ValidateCardFields`: runs the four rules in order; each failing rule shows its message
// (title "Quarzo", no icon), empties its box and puts the focus there, then the pass goes on.
// Returns the number of rules that failed. Nothing is written by the pass itself.
int validateCardFields(const CardBoxes& boxes);

}  // namespace recordrules
}  // namespace quarzo
