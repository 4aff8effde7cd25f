#pragma once

#include "core/Error.h"

#include <QString>

namespace quarzo {

// Error numbers raised by the imaging engine, in the classic run-time numbering.
namespace imaging_errors {
constexpr qint64 kOutOfMemory = 7;
constexpr qint64 kSubscriptOutOfRange = 9;
constexpr qint64 kFileNotFound = errors::kFileNotFound;  // 53
constexpr qint64 kPathAccess = 75;                       // unreadable or unwritable file
constexpr qint64 kObjectNotSet = errors::kObjectNotSet;  // 91: no image to work on
constexpr qint64 kInvalidFormat = 321;                   // corrupt, truncated or unsupported
constexpr qint64 kInvalidValue = 380;                    // an argument out of its range
constexpr qint64 kCancelled = errors::kIgnored;          // the user cancelled; never shown
}  // namespace imaging_errors

inline Error imagingError(qint64 number, const QString& description, const QString& source) {
    return Error{number, description, source};
}

}  // namespace quarzo
