#pragma once

#include <QString>
#include <QStringView>

#include <vector>

struct sqlite3;

namespace quarzo {

// A search pattern as the user types it: `*` stands for any run of characters, `?` for any
// one character, every other character for itself. Letters match without regard to case,
// accented letters included (ò matches Ò).
class WildcardPattern {
  public:
    explicit WildcardPattern(QStringView pattern);

    bool matches(QStringView text) const;
    // The same on UTF-8 text, as the archive hands it over.
    bool matchesUtf8(const char* text, int length) const;

    // The pattern that finds the typed text anywhere: `*` + typed + `*`.
    static QString containing(const QString& typed);

  private:
    bool matchFolded(const std::u32string& text) const;

    std::u32string m_folded;  // case-folded code points; `*` and `?` kept as they are
};

// Registers the SQL function quarzo_like(pattern, value) on a connection: true when the
// value matches the pattern; false for a NULL value.
int registerWildcardFunction(sqlite3* db);

}  // namespace quarzo
