// StringList and CopyMultiSz.
#include "common/string_list.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keyed_string_list.h"
#include "tests/common/list_checks.h"
#include "tests/support/canary_buffer.h"

namespace dezariz::test {
namespace {

// The capacity counts the closing NUL as well as each string's own, so one text alone may have at
// most kCapacity - 2 characters.
constexpr std::size_t kCapacity = StringList::kCapacity;

// A null source and an empty MultiSz must both leave the same state as default construction. Next
// is safe to call here without First: on an empty list it yields null.
TEST(StringList, EmptyListsHoldNothing) {
  const MultiSz empty{};
  StringList fresh;
  StringList fromNull(nullptr);
  StringList fromEmpty(empty.get());
  for (StringList* list : {&fresh, &fromNull, &fromEmpty}) {
    EXPECT_TRUE(Holds(*list, {}, 0));
    EXPECT_EQ(list->Cursor(), list->Buffer());
    EXPECT_EQ(list->First(), nullptr);
    EXPECT_EQ(list->Next(), nullptr);
    EXPECT_EQ(list->GetAt(0), nullptr);
    EXPECT_TRUE(list->EqualsMultiSz(empty.get()));
    // The temporary MultiSz lives until the end of the full expression, so the pointer from get()
    // stays valid for the whole call.
    EXPECT_FALSE(list->EqualsMultiSz(MultiSz{"a"}.get()));
    EXPECT_FALSE(list->EqualsMultiSz(nullptr));
    EXPECT_FALSE(list->Add(nullptr));
    EXPECT_FALSE(list->Add(""));
    // The second check shows that the refused Adds changed nothing. An empty text cannot be held,
    // since its lone NUL would read as the end of the MultiSz.
    EXPECT_TRUE(Holds(*list, {}, 0));
  }
}

// Each case starts from `initial`, makes one Add or AppendMultiSz, and expects
// all of the argument or none of it.
TEST(StringList, GrowsOnlyByWholeTextsThatFit) {
  enum Op { kAdd, kAppend };
  struct Case {
    const char* name;
    std::vector<std::string> initial;
    Op op;
    std::vector<std::string> argument;  // kAdd: one text
    bool accepted;
  };
  const std::string exact = Text(kCapacity - 2);  // with its NUL and the closing NUL: 3072
  // 3071 characters and two NULs make 3073 bytes, one more than the buffer has.
  const std::string over = exact + 'y';
  // Each limit is the held bytes plus the new strings with their NULs plus one closing NUL. With
  // "abc" held (4 bytes), a text of 3066 gives 4 + 3067 + 1 = 3072 and fits; with "abc" and "de"
  // held (7 bytes), the longest text is 3063, as 7 + 3064 + 1 = 3072.
  const Case cases[] = {
      {"text that fills the buffer exactly", {}, kAdd, {exact}, true},
      {"text one byte too long", {}, kAdd, {over}, false},
      {"any text on a full buffer", {exact}, kAdd, {"a"}, false},
      {"empty MultiSz on a full buffer", {exact}, kAppend, {}, true},
      {"non-empty MultiSz on a full buffer", {exact}, kAppend, {"a"}, false},
      {"MultiSz of exactly 3072 bytes", {}, kAppend, {"ab", Text(3067)}, true},
      {"MultiSz of 3073 bytes", {}, kAppend, {"ab", Text(3068)}, false},
      {"MultiSz into the exact room left", {"abc"}, kAppend, {Text(3066)}, true},
      {"MultiSz one byte over the room left", {"abc"}, kAppend, {Text(3067)}, false},
      {"text into the exact room left", {"abc", "de"}, kAdd, {Text(3063)}, true},
      {"text one byte over the room left", {"abc", "de"}, kAdd, {Text(3064)}, false},
      {"duplicate text", {"red"}, kAdd, {"red"}, true},
      {"empty MultiSz on an empty list", {}, kAppend, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MultiSz initial(c.initial);
    StringList list(initial.get());
    // A wrong starting state would make the result below meaningless, so this assertion ends the
    // whole test, later cases included.
    ASSERT_TRUE(Holds(list, c.initial, static_cast<std::int32_t>(c.initial.size())));
    const MultiSz argument(c.argument);
    // Add takes only the first string of the argument, so a kAdd row must have one; AppendMultiSz
    // takes the whole run, which may be empty.
    const bool result = c.op == kAdd ? list.Add(c.argument[0].c_str()) : list.AppendMultiSz(argument.get());
    EXPECT_EQ(result, c.accepted);
    // On refusal the expected state is the initial one, so Holds also catches a partial write left
    // behind the tail.
    std::vector<std::string> expected = c.initial;
    if (c.accepted) expected.insert(expected.end(), c.argument.begin(), c.argument.end());
    EXPECT_TRUE(Holds(list, expected, static_cast<std::int32_t>(expected.size())));
    EXPECT_EQ(list.Cursor(), list.Buffer());  // growing never moves the walk
  }
  StringList list;
  // Null is refused, whereas an empty MultiSz is accepted as an append of nothing.
  EXPECT_FALSE(list.AppendMultiSz(nullptr));
  EXPECT_TRUE(Holds(list, {}, 0));
}

// A constructor has no result to report a refusal with: a source that is too long shows only as an
// empty list, not as a shortened one.
TEST(StringList, ConstructionTakesAllOrNothing) {
  struct Case {
    std::vector<std::string> strings;
    std::size_t bytes;  // closing NUL included
    bool kept;
  };
  const Case cases[] = {
      {{Text(3070)}, 3072, true},
      {{"a", "b", Text(3066)}, 3072, true},
      {{"a", "b", Text(3067)}, 3073, false},
      {{Text(3071)}, 3073, false},
      {{Text(2 * kCapacity)}, 2 * kCapacity + 2, false},
  };
  for (const Case& c : cases) {
    const MultiSz source(c.strings);
    // Checks the row's own arithmetic first, e.g. "a", "b" and 3066 characters: 2 + 2 + 3067 + 1 =
    // 3072.
    ASSERT_EQ(source.size(), c.bytes);
    StringList list(source.get());
    SCOPED_TRACE(source.size());
    if (c.kept) {
      EXPECT_TRUE(Holds(list, c.strings, static_cast<std::int32_t>(c.strings.size())));
    } else {
      EXPECT_TRUE(Holds(list, {}, 0));
      EXPECT_EQ(list.First(), nullptr);
    }
  }
}

// The buffer holds red at offset 0, green at 4, blue at 10 and the closing NUL at 15; the tests
// below rely on these offsets. GoogleTest builds a new fixture for each test, so a walk in one
// does not move the cursor in another.
class RedGreenBlue : public ::testing::Test {
 protected:
  // Must be declared before list, whose initializer reads it: members are initialized in
  // declaration order.
  const MultiSz colours{"red", "green", "blue"};
  StringList list{colours.get()};
};

TEST_F(RedGreenBlue, WalkYieldsEachStringThenNullForGood) {
  ASSERT_TRUE(Holds(list, {"red", "green", "blue"}, 3));
  EXPECT_EQ(At(list, list.First()), 0);
  EXPECT_EQ(At(list, list.Next()), 4);
  EXPECT_EQ(At(list, list.Next()), 10);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(At(list, list.First()), 0);  // First restarts
}

// A new list's cursor already stands on the first string, and Next steps over that string before
// yielding. A walk that should include the first string has to begin with First.
TEST_F(RedGreenBlue, NextWithoutFirstStartsFromTheFirstByte) { EXPECT_EQ(Show(list.Next()), "green"); }

// In the second column -1 is what At gives for a null pointer, so those rows expect GetAt to
// refuse the index.
TEST_F(RedGreenBlue, GetAtIndexesStrings) {
  const struct {
    std::int32_t index;
    std::ptrdiff_t at;
  } cases[] = {{0, 0}, {1, 4}, {2, 10}, {-1, -1}, {3, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}};
  for (const auto& c : cases) EXPECT_EQ(At(list, list.GetAt(c.index)), c.at) << c.index;
}

// A prefix ("gree") and an extension ("greens") must both fail, so neither a substring search nor
// a comparison over one side's length would do.
TEST_F(RedGreenBlue, ContainsWholeStringsCaseCounting) {
  const struct {
    const char* text;
    bool found;
  } cases[] = {{"green", true}, {"red", true},     {"blue", true}, {"Green", false},
               {"gree", false}, {"greens", false}, {"", false},    {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(list.Contains(c.text), c.found) << Show(c.text);
}

// The rows include a shorter and a longer run that agree with the list up to where one of them
// ends, so the comparison has to take in both ends.
TEST_F(RedGreenBlue, EqualsOnlyTheSameStringsInTheSameOrder) {
  const struct {
    MultiSz other;
    bool equal;
  } cases[] = {
      {{"red", "green", "blue"}, true},
      {{"red", "green"}, false},
      {{"red", "green", "blue", "white"}, false},
      {{"blue", "green", "red"}, false},
      {{"red", "green", "Blue"}, false},
      {{"red", "green", "blu"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.EqualsMultiSz(c.other.get()), c.equal) << c.other.size();
  EXPECT_FALSE(list.EqualsMultiSz(nullptr));
}

TEST(StringList, WalkReachesStringsAddedOnTheWay) {
  // Standing on the last string, the walk reaches what is added after it.
  const MultiSz two{"red", "green"};
  StringList list(two.get());
  const char* red = list.First();
  ASSERT_EQ(Show(list.Next()), "green");
  ASSERT_TRUE(list.Add("blue"));
  EXPECT_EQ(Show(list.Next()), "blue");
  EXPECT_EQ(red, list.Buffer());  // yielded strings do not move
  EXPECT_EQ(Show(red), "red");

  // Past the end, the cursor stays on the old closing NUL, where the added
  // string begins; the next step goes over it.
  const MultiSz one{"red"};
  StringList ended(one.get());
  ended.First();
  ASSERT_EQ(ended.Next(), nullptr);
  ASSERT_TRUE(ended.Add("blue"));
  // In "red\0\0" the cursor stopped at offset 4. Add writes "blue" there and the closing NUL moves
  // to 9, so Next goes from 4 to 9 and yields null: this walk misses "blue" although the list
  // holds it.
  EXPECT_EQ(ended.Next(), nullptr);
  EXPECT_TRUE(Holds(ended, {"red", "blue"}, 2));
}

TEST(StringList, ClearEmptiesWholeAndTheListIsUsableAgain) {
  StringList list(MultiSz{"red", Text(100)}.get());
  // Moves the cursor off the first byte, so that the check after Clear proves it was reset.
  list.First();
  list.Next();
  list.Clear();
  EXPECT_TRUE(Holds(list, {}, 0));
  EXPECT_EQ(list.Cursor(), list.Buffer());
  // The longest possible text is accepted only if Clear gave back all the room.
  EXPECT_TRUE(list.Add(Text(kCapacity - 2).c_str()));
  EXPECT_EQ(list.Count(), 1);
}

// Source and destination overlap: the run's closing NUL, at offset 10, is the first byte the
// append overwrites. The length must therefore be settled before anything is written, or the end
// of the source would be lost.
TEST(StringList, AppendingItsOwnContentDoublesIt) {
  StringList list(MultiSz{"red", "green"}.get());
  ASSERT_TRUE(list.AppendMultiSz(list.Buffer()));
  EXPECT_TRUE(Holds(list, {"red", "green", "red", "green"}, 4));
}

// Each source must fit the 64-byte buffers; the longest takes 24 + 2 = 26 bytes.
TEST(CopyMultiSz, CopiesWholeOrNothing) {
  const struct {
    MultiSz source;
    std::int32_t strings;
  } cases[] = {{{"KTPaperTrayConfiguration"}, 1}, {{"a", "bc", "def"}, 3}, {{}, 0}};
  for (const auto& c : cases) {
    const std::size_t length = c.source.size();
    SCOPED_TRACE(length);
    {
      // One byte short of the need: the call must fail before it writes anything. The count starts
      // at -7, which no real count can equal, so any store to it shows.
      CanaryBuffer<64> out;
      std::int32_t count = -7;
      EXPECT_EQ(CopyMultiSz(static_cast<char*>(out.data()), c.source.get(), length - 1, &count), nullptr);
      EXPECT_TRUE(out.Untouched());
      EXPECT_EQ(count, -7);  // not even the count
    }
    for (std::size_t capacity : {length, length + 1, std::size_t{64}}) {
      CanaryBuffer<64> out;
      std::int32_t count = -7;
      char* destination = static_cast<char*>(out.data());
      // The result points at the closing NUL, not past it: "a", "bc", "def" take 2 + 3 + 4 + 1 =
      // 10 bytes, giving destination + 9. Spare capacity must stay unwritten.
      EXPECT_EQ(CopyMultiSz(destination, c.source.get(), capacity, &count), destination + length - 1);
      EXPECT_TRUE(out.WroteExactly(length));
      EXPECT_EQ(std::memcmp(out.bytes(), c.source.get(), length), 0);
      EXPECT_EQ(count, c.strings);
      // The count pointer is optional; null must not make the copy fail.
      CanaryBuffer<64> uncounted;
      EXPECT_NE(CopyMultiSz(static_cast<char*>(uncounted.data()), c.source.get(), capacity, nullptr), nullptr);
    }
  }
  char destination[8];
  std::int32_t count = -7;
  EXPECT_EQ(CopyMultiSz(nullptr, MultiSz{"a"}.get(), 8, &count), nullptr);
  EXPECT_EQ(CopyMultiSz(destination, nullptr, 8, &count), nullptr);
  EXPECT_EQ(count, -7);
}

// The lists' virtual operations keep their slots: destructor (two entries in
// this ABI), Next, Add, Contains, AppendMultiSz, GetAt, and Find last in the
// keyed list. A pointer to a virtual member holds 1 + the slot's byte offset;
// on Arm the ABI keeps the slot's byte offset as it is and marks a virtual
// member by the low bit of the second word, the this adjustment doubled.
template <typename Member>
std::uintptr_t SlotOf(Member member) {
  // The decoding below relies on a member pointer of two words, the function part and the this
  // adjustment. It is copied out bytewise because no cast turns a member pointer into an integer.
  static_assert(sizeof member == 2 * sizeof(void*));
  std::uintptr_t raw[2];
  std::memcpy(raw, &member, sizeof raw);
#if defined(__aarch64__) || defined(__arm__)
  EXPECT_EQ(raw[1] & 1, 1u) << "not virtual";
  // With 8-byte pointers, slot 2 is stored as 16, and 16 / 8 = 2.
  return raw[0] / sizeof(void*);
#else
  EXPECT_EQ(raw[0] & 1, 1u) << "not virtual";
  // With 8-byte pointers, slot 2 is stored as 17, and (17 - 1) / 8 = 2.
  return (raw[0] - 1) / sizeof(void*);
#endif
}

// The destructor's two entries take slots 0 and 1, so Next starts at 2. Reordering the virtual
// declarations, or putting a new one among them, shifts the later slots and fails here; the keyed
// list must keep the base's slots and add Find after them.
TEST(ListLayout, VirtualSlotsInTheirFixedOrder) {
  EXPECT_EQ(SlotOf(&StringList::Next), 2u);
  EXPECT_EQ(SlotOf(&StringList::Add), 3u);
  EXPECT_EQ(SlotOf(&StringList::Contains), 4u);
  EXPECT_EQ(SlotOf(&StringList::AppendMultiSz), 5u);
  EXPECT_EQ(SlotOf(&StringList::GetAt), 6u);
  EXPECT_EQ(SlotOf(&KeyedStringList::Next), 2u);
  EXPECT_EQ(SlotOf(&KeyedStringList::Add), 3u);
  EXPECT_EQ(SlotOf(&KeyedStringList::Contains), 4u);
  EXPECT_EQ(SlotOf(&KeyedStringList::AppendMultiSz), 5u);
  EXPECT_EQ(SlotOf(&KeyedStringList::GetAt), 6u);
  EXPECT_EQ(SlotOf(&KeyedStringList::Find), 7u);
}

}  // namespace
}  // namespace dezariz::test
