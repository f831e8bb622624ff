// Object.h: the root classes of the library and the notification callback.
//
// TObject is the common root; TPersistent adds Assign, through which an object copies
// the content of another. A class that knows how to copy from a source overrides Assign
// and hands every other source to TPersistent::Assign, which raises EConvertError.
#pragma once

#include <functional>

namespace karometto {

class TObject {
 public:
  virtual ~TObject() = default;

  // ClassName() returns the name of the object's most derived class, as used in messages.
  virtual const char* ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
 public:
  const char* ClassName() const override { return "TPersistent"; }

  // Assign() copies the content of Source into this object. This base version knows no
  // source at all: it raises EConvertError ("Cannot assign a TFoo to a TBar"; "nil" when
  // Source is null).
  virtual void Assign(TPersistent* Source);
};

// A change notification: called with the object that changed.
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace karometto
