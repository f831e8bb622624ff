/*
 * Refuses the assignment with an EConvertError that names both classes, or "nil" for a null
 * Source.
 */
#include "platform/Object.h"

#include <string>

#include "platform/Exceptions.h"

namespace karometto {

void TPersistent::Assign(TPersistent* Source) {
  const std::string source = Source ? std::string("a ") + Source->ClassName() : "nil";
  throw EConvertError("Cannot assign " + source + " to a " + ClassName());
}

}  // namespace karometto
