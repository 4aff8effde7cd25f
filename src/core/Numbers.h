#pragma once

#include "core/Error.h"

#include <QStringView>

namespace quarzo {

// Reads the leading number of a typed text: leading blanks are skipped, then the longest
// prefix of the form [sign] digits [. digits] [e [sign] digits] is taken, with a dot as decimal
// separator whatever the locale. A text that does not begin with a number reads as 0.
double parseLeadingNumber(QStringView text);

// Rounds to the nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// Rounds half to even into a 32-bit integer; values outside its range are an overflow error.
Result<int> toInteger(double value);

// Rounds half to even into a byte; a result outside 0..255 is an overflow error.
Result<quint8> toByte(double value);

}  // namespace quarzo
