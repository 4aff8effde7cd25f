#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace quarzo {

// A failure reported to the user: a number, a description and the source that raised it.
// Numbers follow the classic run-time numbering where one exists (6 overflow, 11 division by
// zero, 53 file not found, 91 object not set ...).
struct Error {
    qint64 number = 0;
    QString description;
    QString source;

    friend bool operator==(const Error&, const Error&) = default;
};

namespace errors {
constexpr qint64 kOverflow = 6;
constexpr qint64 kDivisionByZero = 11;
constexpr qint64 kFileNotFound = 53;
constexpr qint64 kObjectNotSet = 91;
constexpr qint64 kInvalidUseOfNull = 94;
constexpr qint64 kTypeMismatch = 13;
// Reported by the imaging layer when the user cancels a long operation; never shown.
constexpr qint64 kIgnored = 0x8004029A;

inline bool isIgnored(const Error& e) {
    return e.number == kIgnored;
}
}  // namespace errors

// A value or the error that prevented it.
template <typename T>
class Result {
  public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    const Error& error() const { return std::get<1>(m_state); }

  private:
    std::variant<T, Error> m_state;
};

// The outcome of an action that yields nothing but may fail.
class Status {
  public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)) {}

    static Status success() { return {}; }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *m_error; }

  private:
    std::optional<Error> m_error;
};

}  // namespace quarzo
