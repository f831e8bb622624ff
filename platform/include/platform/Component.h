// Component.h: TComponent, the base of objects that an owner keeps and that describe
// their settings as published properties.
//
// Ownership: a component created with an owner is registered with it and deleted by it
// when the owner is destroyed, so such a component must be created with new. Deleting an
// owned component earlier unregisters it from its owner.
//
// Published properties: each class lists its properties with a getter and a setter that
// speak the text of a component description, and a declared default. A description holds
// the properties whose value differs from the default (or that have none):
//
//   object InfoList1: TInfoList
//     AllowOverlapping = False
//     BinaryOperation = True
//     TagStr = 'first line'#13#10'second'
//   end
//
// Values: True / False, or a string in single quotes ('' for a quote) with any byte
// outside 0x20..0x7E written as #<decimal> between quoted parts. Reading a description
// applies each value through the property's setter, in the order written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace karometto {

class TComponent;

struct TPropertyInfo {
  std::string Name;
  std::function<std::string(const TComponent&)> Get;         // the value as description text
  std::function<void(TComponent&, const std::string&)> Set;  // raises EConvertError on bad text
  std::optional<std::string> Default;                         // none: always written
};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const char* ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }

  // The components that this one owns, in the order they were created.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }

  // PublishedProperties() lists the class's published properties, in declaration order.
  virtual std::vector<TPropertyInfo> PublishedProperties() const { return {}; }

  // WriteDescription() returns the description of this component (see above).
  std::string WriteDescription() const;

  // ReadDescription() applies a description to this component: its name, and each
  // property through its setter. Raises EConvertError for a malformed description, another
  // class name, an unknown property or a value its setter refuses; the properties before
  // the fault stay applied.
  void ReadDescription(const std::string& Description);

  // Helpers for the property table.
  static std::string BooleanText(bool Value) { return Value ? "True" : "False"; }
  static bool ParseBoolean(const std::string& Text);  // raises EConvertError
  static std::string QuotedText(const std::string& Value);
  static std::string ParseQuoted(const std::string& Text);  // raises EConvertError

 private:
  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
};

}  // namespace karometto
