/*
 * Checks the card's texts: which fields each completeness rule needs and the message shown when
 * they are missing, whether a text reads as a number or a date, and the validation that refuses a
 * surname or name reading as a number or a date that cannot be read.
 */
#include "records/data/RecordRules.h"

#include "platform/Prompts.h"
#include "records/data/FieldValues.h"

#include <QLineEdit>

namespace quarzo::recordrules {

QString incompleteMessage(CompletenessCheck check) {
    const QString start = QStringLiteral("Raccolta dei dati indispensabili non completa!");
    switch (check) {
        case CompletenessCheck::FourFields:
            return start + QStringLiteral(
                               "  I campi obbligatori sono: nome, cognome, data di "
                               "archiviazione dell'immagine, riferimento.");
        case CompletenessCheck::TwoFields:
            return start + QStringLiteral("  I campi obbligatori sono: nome, cognome.");
        case CompletenessCheck::Extended:
            return start;
    }
    return start;
}

// Every rule needs surname and name; FourFields adds archive date and reference, Extended adds
// birth date, archive date and marker.
bool isComplete(CompletenessCheck check, const CardTexts& t) {
    const bool names = !t.surname.isEmpty() && !t.name.isEmpty();
    switch (check) {
        case CompletenessCheck::FourFields:
            return names && !t.archiveDate.isEmpty() && !t.reference.isEmpty();
        case CompletenessCheck::TwoFields:
            return names;
        case CompletenessCheck::Extended:
            return names && !t.birthDate.isEmpty() && !t.archiveDate.isEmpty() &&
                   !t.marker.isEmpty();
    }
    return false;
}

// Prompts with the rule's message only when texts fall short; true lets the caller go on.
bool requireComplete(CompletenessCheck check, const CardTexts& texts) {
    if (isComplete(check, texts))
        return true;
    prompts().message(incompleteMessage(check), MessageIcon::Exclamation, MessageButtons::Ok,
                      QStringLiteral("Richiesta dati"));
    return false;
}

// Accepts a trimmed text of an optional sign, digits with group separators allowed only after a
// digit, an optional decimal part and an optional exponent with at least one digit, with nothing
// left after. With ',' as decimal point, ",5" reads as a number, while "1e" and "e3" do not.
bool readsAsNumber(QStringView text, const QLocale& locale) {
    const QStringView t = text.trimmed();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto at = [&](const QString& token) { return !token.isEmpty() && t.mid(i).startsWith(token); };
    auto digit = [&] { return i < n && t[i] >= u'0' && t[i] <= u'9'; };

    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < n) {
        if (digit()) {
            ++digits;
            ++i;
        } else if (digits > 0 && at(group)) {
            i += group.size();
        } else {
            break;
        }
    }
    if (at(decimal)) {
        i += decimal.size();
        while (digit()) {
            ++digits;
            ++i;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        int exponentDigits = 0;
        while (digit()) {
            ++exponentDigits;
            ++i;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

bool readsAsDate(QStringView text) {
    return readDateText(text).has_value();
}

namespace {

// Clears the box and focuses it after the message; returning true adds one to the caller's count.
bool refuse(QLineEdit* box, const QString& message) {
    prompts().message(message);
    box->clear();
    box->setFocus();
    return true;
}

}  // namespace

// Returns how many boxes were refused. Null boxes are skipped and empty date boxes are not
// checked.
int validateCardFields(const CardBoxes& boxes) {
    int failed = 0;
    if (boxes.surname && readsAsNumber(boxes.surname->text()))
        failed += refuse(boxes.surname, kInvalidCharacters);
    if (boxes.name && readsAsNumber(boxes.name->text()))
        failed += refuse(boxes.name, kInvalidCharacters);
    if (boxes.birthDate && !boxes.birthDate->text().isEmpty() &&
        !readsAsDate(boxes.birthDate->text()))
        failed += refuse(boxes.birthDate, kWrongBirthDate);
    if (boxes.archiveDate && !boxes.archiveDate->text().isEmpty() &&
        !readsAsDate(boxes.archiveDate->text()))
        failed += refuse(boxes.archiveDate, kWrongArchiveDate);
    return failed;
}

}  // namespace quarzo::recordrules
