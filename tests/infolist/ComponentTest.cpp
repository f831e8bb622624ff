/*
 * Checks two things a list does as a component: it owns and is owned by other components, and it
 * turns its settings into text and back. The ownership tests log each destruction into a vector
 * that is declared before the owner and so outlives it. The description tests compare the written
 * text exactly, or feed it to a fresh list and compare the getters. Reading goes through the
 * setters, so it can also change the blocks, and a fault part way does not undo what was already
 * applied.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Entries;
using testing::MakeInfoList;
using testing::TEntries;
using testing::TEventLog;
using Strings = std::vector<std::string>;

// A list that notes its own destruction.
struct TTrackedList : TInfoList {
  // Not owned; the vector must outlive the list, because the destructor still writes to it.
  Strings* Destroyed;
  TTrackedList(TComponent* AOwner, Strings* Log, const std::string& Name)
      : TInfoList(AOwner), Destroyed(Log) {
    SetName(Name);
  }
  // Name() can still be called here, since the base class is destroyed only after this body has
  // run.
  ~TTrackedList() override { Destroyed->push_back(Name()); }
};

TEST(Component, AnOwnerDestroysWhatItOwns) {
  Strings destroyed;
  {
    // The end of this scope is what destroys the heap lists below; deleting them by hand as well
    // is not needed.
    TInfoList owner;
    auto* first = new TTrackedList(&owner, &destroyed, "first");
    auto* second = new TTrackedList(&owner, &destroyed, "second");
    auto* nested = new TTrackedList(second, &destroyed, "nested");
    EXPECT_EQ(first->Owner(), &owner);
    EXPECT_EQ(nested->Owner(), second);
    // Two, not three: nested is registered with second, its direct owner, and goes when second
    // goes.
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), first);
    EXPECT_EQ(owner.Components(1), second);
    EXPECT_EQ(second->ComponentCount(), 1);
    first->Add("data", "an owned list is a whole list");
    EXPECT_EQ(Entries(*first), (TEntries{{"data", "an owned list is a whole list"}}));
    EXPECT_TRUE(destroyed.empty());
  }
  // Sorted because the test does not fix the order of destruction, only that each name appears
  // once.
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, (Strings{"first", "nested", "second"}));
}

TEST(Component, DeletingAnOwnedListUnregistersIt) {
  Strings destroyed;
  {
    TInfoList owner;
    auto* first = new TTrackedList(&owner, &destroyed, "first");
    auto* second = new TTrackedList(&owner, &destroyed, "second");
    // The list has to leave its owner's register as it dies. Otherwise the owner would delete it
    // again at the end of the scope and "first" would be logged twice.
    delete first;
    EXPECT_EQ(destroyed, (Strings{"first"}));
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), second);
  }
  EXPECT_EQ(destroyed, (Strings{"first", "second"})) << "each one destroyed exactly once";
}

TEST(Component, ThePublishedPropertiesInTheirOrder) {
  TInfoList list;
  Strings names;
  // The same order shows in the text of WriteDescription. The component's name is not among the
  // properties; it goes on the object line.
  for (const TPropertyInfo& property : list.PublishedProperties()) names.push_back(property.Name);
  EXPECT_EQ(names,
            (Strings{"AllowOverlapping", "BinaryOperation", "DataOption", "BlockOption", "TagStr"}));
}

TEST(Component, TheDescriptionHoldsWhatDiffersFromTheDefaults) {
  TInfoList list;
  list.SetName("InfoList1");
  EXPECT_EQ(list.WriteDescription(),
            "object InfoList1: TInfoList\n"
            "  BlockOption = False\n"
            "end\n")
      << "BlockOption has no default and is always written";

  MakeInfoList(list, {{"A", "a"}, {"B", "b"}});
  list.SetAllowOverlapping(false);
  list.SetBinaryOperation(true);
  list.SetDataOption(true);
  list.SetBlockOption(true);
  // The quote is doubled inside the quoted text, and bytes outside plain printable text leave the
  // quotes as decimal codes: \r is #13, \n is #10 and \x82 is #130.
  list.SetTagStr("it's\r\ntwo\x82");
  list.SetOnChange([](TObject*) {});
  list.SetOnChanged([](TObject*) {});
  EXPECT_EQ(list.WriteDescription(),
            "object InfoList1: TInfoList\n"
            "  AllowOverlapping = False\n"
            "  BinaryOperation = True\n"
            "  DataOption = True\n"
            "  BlockOption = True\n"
            "  TagStr = 'it''s'#13#10'two'#130\n"
            "end\n")
      << "neither blocks nor handlers are part of a description";
}

TEST(Component, ADescriptionReadsBackThroughTheSetters) {
  TInfoList source;
  source.SetName("Saved");
  source.SetAllowOverlapping(false);
  source.SetDataOption(true);
  // The s suffix keeps the leading zero byte; as a plain C string the literal would end there and
  // TagStr would be empty.
  source.SetTagStr(std::string("\0quote ' and '' \xFF"s));
  TInfoList list;
  list.ReadDescription(source.WriteDescription());
  EXPECT_EQ(list.Name(), "Saved");
  EXPECT_FALSE(list.AllowOverlapping());
  EXPECT_FALSE(list.BinaryOperation());
  EXPECT_TRUE(list.DataOption());
  EXPECT_FALSE(list.BlockOption());
  EXPECT_EQ(list.TagStr(), source.TagStr());
  // Writing the copy again also catches a difference in any described property that the getters
  // above do not cover.
  EXPECT_EQ(list.WriteDescription(), source.WriteDescription());
}

TEST(Component, EveryByteOfTagStrSurvivesADescription) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    all += one;
    TInfoList source;
    source.SetTagStr(one);
    TInfoList list;
    list.ReadDescription(source.WriteDescription());
    EXPECT_EQ(list.TagStr(), one) << "byte " << b;
  }
  TInfoList source;
  // The long string mixes quoted and coded stretches in one value, and doubling it adds the step
  // from byte 255 back to byte 0.
  source.SetTagStr(all + all);
  TInfoList list;
  list.ReadDescription(source.WriteDescription());
  EXPECT_EQ(list.TagStr(), all + all);
}

// The window's stored settings, as the window creates its list.
TEST(Component, ReadingAllowOverlappingFalseRemovesDuplicates) {
  TInfoList list;
  MakeInfoList(list, {{"A", "c1"}, {"B", "c2"}, {"A", "c3"}});
  list.SetTagStr("kept");
  // Attached after the blocks and TagStr are set, so the log holds only the events that the
  // reading causes.
  TEventLog log;
  log.Attach(list);
  list.ReadDescription(
      "object InfoList1: TInfoList\n"
      "  AllowOverlapping = False\n"
      "  BinaryOperation = True\n"
      "  BlockOption = False\n"
      "end\n");
  // The first of two equal blocks stays with its comment: the later "A" goes, and c3 with it.
  EXPECT_EQ(Entries(list), (TEntries{{"A", "c1"}, {"B", "c2"}}));
  EXPECT_EQ(log.Pairs(), 1) << "the setter's duplicate removal";
  EXPECT_FALSE(list.AllowOverlapping());
  EXPECT_TRUE(list.BinaryOperation());
  EXPECT_EQ(list.TagStr(), "kept") << "a property that is not written keeps its value";
  EXPECT_EQ(list.Name(), "InfoList1");
}

TEST(Component, MalformedDescriptionsAreRefused) {
  const struct {
    std::string text;
    const char* why;
  } kCases[] = {
      {"", "empty"},
      {"object L: TInfoList\n", "no end"},
      {"L: TInfoList\nend\n", "no object line"},
      {"object L TInfoList\nend\n", "no class name"},
      {"object L: TDataList\nend\n", "another class"},
      {"object L: TInfoList\n  Unknown = True\nend\n", "an unknown property"},
      {"object L: TInfoList\n  OnChange = ListChange\nend\n", "handlers are not described"},
      {"object L: TInfoList\n  AllowOverlapping\nend\n", "a line without a value"},
      {"object L: TInfoList\n  AllowOverlapping = Yes\nend\n", "not a Boolean"},
      {"object L: TInfoList\n  BlockOption =\nend\n", "an empty value"},
      {"object L: TInfoList\n  TagStr = abc\nend\n", "a string without quotes"},
      {"object L: TInfoList\n  TagStr = 'abc\nend\n", "an unterminated string"},
      {"object L: TInfoList\n  TagStr = #256\nend\n", "a character code past 255"},
      {"object L: TInfoList\n  TagStr = 'a'#\nend\n", "a # without a code"},
      {"object L: TInfoList\n  DataOption = 'True'\nend\n", "a string for a Boolean"},
  };
  for (const auto& c : kCases) {
    // A fresh list for each case, so that properties applied before one fault cannot affect the
    // next case.
    TInfoList list;
    EXPECT_THROW(list.ReadDescription(c.text), EConvertError) << c.why;
  }
}

TEST(Component, PropertiesBeforeAFaultStayApplied) {
  TInfoList list;
  // Lines are applied as they are read. BinaryOperation is set before the bad value is met,
  // DataOption keeps its old value and BlockOption is not reached. A caller that needs all or
  // nothing has to read into a spare list first.
  EXPECT_THROW(list.ReadDescription("object L: TInfoList\n"
                                    "  BinaryOperation = True\n"
                                    "  DataOption = Maybe\n"
                                    "  BlockOption = True\n"
                                    "end\n"),
               EConvertError);
  EXPECT_TRUE(list.BinaryOperation());
  EXPECT_FALSE(list.DataOption());
  EXPECT_FALSE(list.BlockOption());
}

}  // namespace
}  // namespace karometto
