#pragma once

#include <QString>

namespace kelvane::app {

// The program's texts break lines with a carriage return (alone or followed by a line feed); a label draws a
// lone CR as a blank, so every window that shows such a text breaks its lines here first.
inline QString withLineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

}  // namespace kelvane::app
