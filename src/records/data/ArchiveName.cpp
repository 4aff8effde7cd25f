#include "records/data/ArchiveName.h"

#include "records/data/ArchiveConnection.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace quarzo::archive {

namespace {

// Where a password stands in a connection string, and what it reads as once unquoted.
struct Secret {
    qsizetype start = 0;
    qsizetype length = 0;
    QString value;
};

bool isPasswordKey(QStringView key) {
    return key.compare(u"password", Qt::CaseInsensitive) == 0 ||
           key.compare(u"sslpassword", Qt::CaseInsensitive) == 0;
}

QString percentDecoded(QStringView text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

std::vector<Secret> secretsIn(const QString& name);

// The passwords of a postgresql:// address: after "user:" before the last "@" of the part
// ahead of the parameters, and the values of password parameters.
std::vector<Secret> secretsInAddress(const QString& name) {
    std::vector<Secret> secrets;
    const qsizetype hostStart = name.indexOf(QLatin1String("://")) + 3;
    qsizetype query = name.indexOf(u'?', hostStart);
    if (query < 0)
        query = name.size();
    const qsizetype at = name.lastIndexOf(u'@', query - 1);
    if (at >= hostStart) {
        const qsizetype colon = name.indexOf(u':', hostStart);
        if (colon >= 0 && colon < at)
            secrets.push_back({colon + 1, at - colon - 1,
                               percentDecoded(QStringView(name).mid(colon + 1, at - colon - 1))});
    }
    qsizetype start = query + 1;
    while (start < name.size()) {
        qsizetype end = name.indexOf(u'&', start);
        if (end < 0)
            end = name.size();
        const qsizetype equals = name.indexOf(u'=', start);
        if (equals >= 0 && equals < end &&
            isPasswordKey(QStringView(name).mid(start, equals - start)))
            secrets.push_back(
                {equals + 1, end - equals - 1,
                 percentDecoded(QStringView(name).mid(equals + 1, end - equals - 1))});
        start = end + 1;
    }
    return secrets;
}

// The passwords of a keyword=value string, read as the server's library reads it; an
// unquoted password is taken up to the next "keyword=", blanks included, so that a password
// with a blank that its writer forgot to quote is hidden whole.
std::vector<Secret> secretsInKeywords(const QString& name) {
    static const QRegularExpression nextKeyword(
        QStringLiteral("\\G\\s+[A-Za-z_][A-Za-z0-9_]*\\s*="));
    std::vector<Secret> secrets;
    const qsizetype n = name.size();
    qsizetype i = 0;
    const auto skipBlanks = [&]() {
        while (i < n && name[i].isSpace())
            ++i;
    };
    while (i < n) {
        skipBlanks();
        const qsizetype keyStart = i;
        while (i < n && name[i] != u'=' && !name[i].isSpace())
            ++i;
        const QStringView key = QStringView(name).mid(keyStart, i - keyStart);
        skipBlanks();
        if (i >= n || name[i] != u'=')
            continue;
        ++i;
        skipBlanks();
        const qsizetype valueStart = i;
        QString value;
        const bool quoted = i < n && name[i] == u'\'';
        if (quoted)
            ++i;
        while (i < n) {
            if (name[i] == u'\\' && i + 1 < n) {
                value += name[i + 1];
                i += 2;
            } else if (quoted ? name[i] == u'\'' : name[i].isSpace()) {
                break;
            } else {
                value += name[i++];
            }
        }
        if (quoted && i < n)
            ++i;  // the closing quote
        if (isPasswordKey(key)) {
            while (!quoted && i < n &&
                   !(name[i].isSpace() && nextKeyword.match(name, i).hasMatch()))
                value += name[i++];
            secrets.push_back({valueStart, i - valueStart, value.trimmed()});
        } else if (key == u"dbname" && isServerName(value)) {
            // A connection string given as the database name is read as one too.
            const qsizetype inner = quoted ? valueStart + 1 : valueStart;
            const bool sameText = QStringView(name).mid(inner, value.size()) == value;
            for (Secret s : secretsIn(value)) {
                if (sameText)
                    s.start += inner;
                else
                    s = {valueStart, i - valueStart, s.value};
                secrets.push_back(s);
            }
        }
    }
    return secrets;
}

std::vector<Secret> secretsIn(const QString& name) {
    if (!isServerName(name))
        return {};
    const QString trimmed = name.trimmed();
    if (trimmed.startsWith(QLatin1String("postgresql://")) ||
        trimmed.startsWith(QLatin1String("postgres://")))
        return secretsInAddress(name);
    return secretsInKeywords(name);
}

}  // namespace

QString redacted(const QString& name) {
    std::vector<Secret> secrets = secretsIn(name);
    // From the end, so that the places still ahead stay where they are.
    std::sort(secrets.begin(), secrets.end(),
              [](const Secret& a, const Secret& b) { return a.start > b.start; });
    QString shown = name;
    qsizetype limit = shown.size();
    for (const Secret& s : secrets) {
        const qsizetype end = std::min(s.start + s.length, limit);
        if (s.start >= end)
            continue;
        shown.replace(s.start, end - s.start, kHiddenPassword);
        limit = s.start;
    }
    return shown;
}

QString redactedText(const QString& text, const QString& name) {
    const std::vector<Secret> secrets = secretsIn(name);
    if (secrets.empty())
        return text;
    QString shown = text;
    shown.replace(name, redacted(name));
    // Every form in which a password may appear: as written, unquoted, and each of its words.
    QStringList pieces;
    for (const Secret& s : secrets) {
        pieces << name.mid(s.start, s.length) << s.value;
        pieces << s.value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& piece : pieces)
        if (!piece.isEmpty() && piece != kHiddenPassword)
            shown.replace(piece, kHiddenPassword);
    return shown;
}

}  // namespace quarzo::archive
