#pragma once

#include "core/Error.h"

#include <QStringView>

namespace quarzo {

// Reads the leading number of a typed text: leading blanks are skipped, then the longest
// prefix of the form [sign] digits [. digits] [e [sign] digits] is taken, with a dot as decimal
// separator whatever the locale. A text that does not begin with a number reads as 0.
double parseLeadingNumber(QStringView text);

// The classic decimal text of a number: up to 15 significant digits, a dot as decimal
// separator, a leading blank for values not below 0 and no zero before the point of a
// fraction (150 -> " 150", 0.5 -> " .5", -2.25 -> "-2.25").
QString basicNumberText(double value);

// Rounds to the nearest integer, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// Rounds half to even into a 32-bit integer; values outside its range are an overflow error.
Result<int> toInteger(double value);

// Rounds half to even into a byte; a result outside 0..255 is an overflow error.
Result<quint8> toByte(double value);

}  // namespace quarzo
