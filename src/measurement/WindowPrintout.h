#pragma once

#include <QRectF>

class QPixmap;
class QPrinter;

namespace quarzo::printout {

// Where a picture goes on a page: at the top-left corner of the printable area, at its natural
// size when that fits, otherwise reduced with its proportions kept until it fits whole.
// `natural` and `printable` are in the same unit.
QRectF placeOnPage(QSizeF natural, const QRectF& printable);

// Prints a picture of the screen on one page and ends the job. On paper it keeps the size it
// has on a screen of `screenDpi` dots per inch, reduced where the page is smaller. False when
// the printer cannot start.
bool printPicture(const QPixmap& picture, QSizeF screenDpi, QPrinter& printer);

}  // namespace quarzo::printout
