/*
 * Answers for a run's tail by feeding a byte finder from the last typing restart, finishing it
 * only while nothing is found.
 */
#include "infolist/TypingRestart.h"

#include <string>

#include "datalist/Notation.h"

namespace karometto {

bool HoldsRunByte(const uint8_t* Data, size_t Size, size_t From, bool Control) {
  const size_t start = TypingRestart(Data, From);
  TRunByteFinder finder(Control);
  std::string none;
  finder.Write(Data + start, Size - start, none);
  if (!finder.Found()) finder.Finish(none);
  return finder.Found();
}

}  // namespace karometto
