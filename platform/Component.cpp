/*
 * Keeps a tree of components in which an owner deletes what it owns, and turns a component's
 * published properties into lines of text and back. ReadDescription() takes the layout that
 * WriteDescription() writes and calls the setter of each property named, so a property that was
 * left out as being at its default keeps whatever value the component has now. QuotedText() and
 * ParseQuoted() are each other's inverse for string values.
 */
#include "platform/Component.h"

#include <algorithm>

#include "platform/Exceptions.h"

namespace karometto {

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner != nullptr) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // Each owned component unregisters itself as it goes.
  while (!FComponents.empty()) delete FComponents.back();
  // The owner's loop deletes back() until its vector is empty, so a component that stayed listed
  // would be deleted twice.
  if (FOwner != nullptr) {
    auto& siblings = FOwner->FComponents;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

bool TComponent::ParseBoolean(const std::string& Text) {
  if (Text == "True") return true;
  if (Text == "False") return false;
  throw EConvertError("'" + Text + "' is not a valid Boolean value");
}

// Printable ASCII goes between quotes, any other byte outside them as # and its decimal value: a,
// CR, b gives 'a'#13'b'. The result thus holds no line break, at which ReadDescription() would
// split it.
std::string TComponent::QuotedText(const std::string& Value) {
  if (Value.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (const char ch : Value) {
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = b >= 0x20 && b <= 0x7E;
    // True just where a printable run begins or ends, so the same quote mark opens and closes it.
    if (plain != quoted) {
      out += '\'';
      quoted = plain;
    }
    if (!plain)
      out += '#' + std::to_string(b);
    else
      out += ch == '\'' ? std::string("''") : std::string(1, ch);
  }
  if (quoted) out += '\'';
  return out;
}

std::string TComponent::ParseQuoted(const std::string& Text) {
  std::string out;
  size_t p = 0;
  auto bad = [&] { return EConvertError("Invalid string value: " + Text); };
  if (Text.empty()) throw bad();
  while (p < Text.size()) {
    if (Text[p] == '\'') {
      // A doubled quote stands for one quote character, a single one closes the run; text that
      // ends before that is refused.
      for (++p;; ++p) {
        if (p >= Text.size()) throw bad();
        if (Text[p] == '\'') {
          if (p + 1 < Text.size() && Text[p + 1] == '\'') {
            out += '\'';
            ++p;
            continue;
          }
          ++p;
          break;
        }
        out += Text[p];
      }
    } else if (Text[p] == '#') {
      size_t end = p + 1;
      int value = 0;
      while (end < Text.size() && end - p <= 3 && Text[end] >= '0' && Text[end] <= '9')
        value = value * 10 + (Text[end++] - '0');
      // The loop takes three digits at most, so value cannot overflow. "#256" is refused here;
      // "#1234" yields byte 123 and raises at the 4 on the next turn.
      if (end == p + 1 || value > 255) throw bad();
      out += static_cast<char>(value);
      p = end;
    } else {
      throw bad();
    }
  }
  return out;
}

std::string TComponent::WriteDescription() const {
  std::string out = "object " + FName + ": " + ClassName() + "\n";
  for (const TPropertyInfo& property : PublishedProperties()) {
    const std::string value = property.Get(*this);
    if (property.Default && *property.Default == value) continue;
    out += "  " + property.Name + " = " + value + "\n";
  }
  return out + "end\n";
}

void TComponent::ReadDescription(const std::string& Description) {
  auto trim = [](std::string s) {
    const size_t first = s.find_first_not_of(" \t\r");
    const size_t last = s.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
  };
  std::vector<std::string> lines;
  for (size_t p = 0; p < Description.size();) {
    size_t end = Description.find('\n', p);
    if (end == std::string::npos) end = Description.size();
    std::string line = trim(Description.substr(p, end - p));
    if (!line.empty()) lines.push_back(line);
    p = end + 1;
  }
  if (lines.size() < 2 || lines.front().rfind("object ", 0) != 0 || lines.back() != "end")
    throw EConvertError("Invalid component description");
  const std::string header = lines.front().substr(7);
  const size_t colon = header.find(':');
  if (colon == std::string::npos) throw EConvertError("Invalid component description");
  const std::string className = trim(header.substr(colon + 1));
  if (className != ClassName())
    throw EConvertError("A " + className + " description cannot be read into a " + ClassName());
  // From here on the component changes line by line: when a later line raises, the name and the
  // properties already read stay set.
  FName = trim(header.substr(0, colon));

  const std::vector<TPropertyInfo> properties = PublishedProperties();
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    // The first = splits the line, so a value may itself contain more of them.
    const size_t equals = lines[i].find('=');
    if (equals == std::string::npos) throw EConvertError("Invalid property line: " + lines[i]);
    const std::string name = trim(lines[i].substr(0, equals));
    const std::string value = trim(lines[i].substr(equals + 1));
    auto property = std::find_if(properties.begin(), properties.end(),
                                 [&](const TPropertyInfo& p) { return p.Name == name; });
    if (property == properties.end() || !property->Set)
      throw EConvertError("Property " + name + " does not exist in " + ClassName());
    property->Set(*this, value);
  }
}

}  // namespace karometto
