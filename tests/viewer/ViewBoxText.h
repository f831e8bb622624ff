// ViewBoxText.h: what a view box shows, as one text, for the window's tests.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "ViewBox.h"

namespace karometto::testing {

// BoxText() is what Box shows, its lines joined by "\n" (no model: empty).
inline QString BoxText(TViewBox& Box) {
  QStringList lines;
  const int64_t count = Box.Model() ? Box.Model()->LineCount() : 0;
  for (int64_t line = 0; line < count; ++line) lines << Box.LineText(line);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace karometto::testing
