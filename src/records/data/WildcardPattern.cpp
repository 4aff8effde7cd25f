/*
 * Matches text against patterns in which `*` stands for any run and `?` for any one character,
 * comparing case-folded code points. It registers this matching on a connection as the
 * two-argument SQL function quarzo_like(pattern, value). The pattern is folded once, when a
 * WildcardPattern is built. Each value is folded and then matched by matchFolded: from a
 * QStringView in matches(), or straight from the engine's UTF-8 bytes in matchesUtf8().
 */
#include "records/data/WildcardPattern.h"

#include <QChar>
#include <QList>

#include <sqlite3.h>

namespace quarzo {

namespace {

// ASCII letters are folded directly; other code points use Unicode case folding, so É and é
// compare equal.
char32_t fold(char32_t c) {
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

std::u32string foldedCodePoints(QStringView text) {
    std::u32string out;
    out.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character outside the BMP is one code point and is
    // matched by one `?`.
    for (char32_t c : text.toUcs4())
        out.push_back(fold(c));
    return out;
}

// Decodes UTF-8 into folded code points; invalid bytes stand for themselves.
void foldUtf8(const unsigned char* s, int n, std::u32string& out) {
    out.clear();
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t c = b;
        int extra = 0;
        if (b >= 0xF0 && b < 0xF8) {
            c = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F;
            extra = 1;
        }
        // A lead byte whose continuation bytes would run past the end stands for itself.
        if (extra && i + extra >= n) {
            extra = 0;
            c = b;
        }
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        out.push_back(fold(c));
        i += 1 + extra;
    }
}

constexpr char32_t kAnyRun = U'*';
constexpr char32_t kAnyOne = U'?';

void likeFunction(sqlite3_context* context, int, sqlite3_value** args) {
    // SQL NULL on either side gives 0, a non-match, rather than NULL.
    if (sqlite3_value_type(args[1]) == SQLITE_NULL || sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // The engine keeps the folded pattern as auxiliary data while argument 0 stays the same across
    // rows, so the pattern is built once per statement run instead of once per row.
    auto* pattern = static_cast<WildcardPattern*>(sqlite3_get_auxdata(context, 0));
    if (!pattern) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        pattern = new WildcardPattern(QString::fromUtf8(text, sqlite3_value_bytes(args[0])));
        sqlite3_set_auxdata(context, 0, pattern,
                            [](void* p) { delete static_cast<WildcardPattern*>(p); });
        // Read back because the engine frees the data at once when it cannot keep it; a null
        // pointer then reports out of memory.
        pattern = static_cast<WildcardPattern*>(sqlite3_get_auxdata(context, 0));
        if (!pattern) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    sqlite3_result_int(context, pattern->matchesUtf8(value, sqlite3_value_bytes(args[1])) ? 1 : 0);
}

}  // namespace

WildcardPattern::WildcardPattern(QStringView pattern) : m_folded(foldedCodePoints(pattern)) {}

// A `*` or `?` in the typed text keeps its wildcard meaning; for example, ab gives *ab*.
QString WildcardPattern::containing(const QString& typed) {
    return QStringLiteral("*") + typed + QStringLiteral("*");
}

bool WildcardPattern::matches(QStringView text) const {
    return matchFolded(foldedCodePoints(text));
}

bool WildcardPattern::matchesUtf8(const char* text, int length) const {
    // One buffer per thread is reused between calls, so matching each row does not allocate anew.
    thread_local std::u32string folded;
    foldUtf8(reinterpret_cast<const unsigned char*>(text), length, folded);
    return matchFolded(folded);
}

// Greedy matching with one back-tracking point: the last `*` seen.
bool WildcardPattern::matchFolded(const std::u32string& text) const {
    // For example, `*ab*` on xab: the star is saved, x fails against a, so matching resumes one
    // character later at a. Then b matches, and the trailing star is skipped, giving a match.
    const std::u32string& p = m_folded;
    size_t t = 0, i = 0;
    size_t starAt = std::u32string::npos, resumeAt = 0;
    while (t < text.size()) {
        if (i < p.size() && p[i] == kAnyRun) {
            starAt = i++;
            resumeAt = t;
        } else if (i < p.size() && (p[i] == kAnyOne || p[i] == text[t])) {
            ++i;
            ++t;
        } else if (starAt != std::u32string::npos) {
            // After a mismatch, the last star swallows one more character and the pattern restarts
            // just after it.
            i = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so `ab*` matches ab.
    while (i < p.size() && p[i] == kAnyRun)
        ++i;
    return i == p.size();
}

int registerWildcardFunction(sqlite3* db) {
    // Returns the engine's result code. DETERMINISTIC tells the engine that equal arguments always
    // give equal results.
    return sqlite3_create_function_v2(db, "quarzo_like", 2,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, likeFunction, nullptr, nullptr, nullptr);
}

}  // namespace quarzo
