// KeyedStringList in pair mode (separator 0) and in-string mode.
#include "common/keyed_string_list.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/list_checks.h"

namespace dezariz::test {
namespace {

constexpr std::ptrdiff_t kNull = -1;

struct Lookup {
  const char* key;
  std::ptrdiff_t found;  // where Find matches, kNull for none
  std::ptrdiff_t value;  // where ValueOf points, kNull for none
};

struct KeyedCase {
  const char* name;
  char separator;
  std::vector<std::string> strings;
  std::int32_t count;
  std::vector<Lookup> lookups;
  std::vector<std::ptrdiff_t> walk;  // First, then each Next before the first null
  std::vector<std::pair<std::int32_t, std::ptrdiff_t>> getAt;
};

// Offsets are byte positions in the held MultiSz.
const KeyedCase kKeyedCases[] = {
    {"pairs",
     '\0',
     {"colour", "red", "size", "large"},  // 0, 7, 11, 16; tail 22
     4,
     {{"colour", 0, 7},
      {"size", 11, 16},
      {"red", 7, kNull},
      {"large", 16, kNull},
      {"weight", kNull, kNull},
      {"Colour", kNull, kNull},
      {"colou", kNull, kNull},
      {"", kNull, kNull}},
     {0, 11},
     {{INT32_MIN, 0}, {-1, 0}, {0, 0}, {1, 11}, {2, 22}, {3, kNull}, {4, kNull}, {INT32_MAX, kNull}}},
    {"pairs with a last key without value",
     '\0',
     {"colour", "red", "size"},  // 0, 7, 11; tail 16
     3,
     {{"size", 11, 16}, {"colour", 0, 7}},
     {0, 11},
     {{0, 0}, {1, 11}, {2, kNull}, {3, kNull}}},
    {"pairs whose key text first stands as a value",
     '\0',
     {"colour", "size", "size", "large"},  // 0, 7, 12, 17; tail 23
     4,
     {{"size", 7, kNull}, {"colour", 0, 7}, {"large", 17, kNull}},
     {0, 12},
     {{1, 12}, {2, 23}, {3, kNull}}},
    {"key=value strings",
     '=',
     {"colour=red", "size=large"},  // 0, 11; tail 22
     4,
     {{"colour", 0, 7},
      {"size", 11, 16},
      {"col", kNull, kNull},
      {"red", 7, kNull},
      {"colour=red", 0, kNull},
      {"", kNull, kNull},
      {"colour=", kNull, kNull}},
     {0, 11},
     {{-1, 0}, {0, 0}, {1, 11}, {2, 22}, {3, kNull}, {4, kNull}}},
    {"a value holding the separator",
     '=',
     {"mode=fast=safe"},  // segments at 0, 5, 10
     2,
     {{"mode", 0, 5}, {"fast", 5, 10}, {"safe", 10, kNull}, {"mode=fast", 0, 10}, {"fast=safe", 5, kNull}},
     {0},
     {{0, 0}, {1, 15}, {2, kNull}}},
    {"strings without a value",
     '=',
     {"memo", "note=", "=on"},  // 0, 5, 11; tail 15
     6,
     // note='s trailing separator ends it, so the empty key is first found in =on.
     {{"memo", 0, kNull}, {"note", 5, 10}, {"", 11, 12}, {"on", 12, kNull}, {"=on", 11, kNull}},
     {0, 5, 11},
     {{0, 0}, {1, 5}, {2, 11}, {3, 15}, {4, kNull}, {5, kNull}}},
    {"a key holding the separator matches where it starts",
     '=',
     {"x=a=b=c"},  // segments at 0, 2, 4, 6
     2,
     {{"a=b", 2, 6}, {"b=c", 4, kNull}, {"x=a=b=c", 0, kNull}},
     {0},
     {{1, 8}}},
    {"another separator",
     ':',
     {"tray:1TrayModule=x", "k=v"},  // 0, 19
     4,
     {{"tray", 0, 5}, {"k", kNull, kNull}, {"k=v", 19, kNull}, {"1TrayModule=x", 5, kNull}},
     {0, 19},
     {{1, 19}, {2, 23}}},
};

TEST(KeyedStringList, CasesInBothModes) {
  for (const KeyedCase& c : kKeyedCases) {
    SCOPED_TRACE(c.name);
    const MultiSz source(c.strings);
    KeyedStringList list(source.get(), c.separator);
    ASSERT_TRUE(Holds(list, c.strings, c.count));
    EXPECT_EQ(list.Separator(), c.separator);

    for (const Lookup& l : c.lookups) {
      EXPECT_EQ(At(list, list.Find(l.key)), l.found) << "Find " << l.key;
      EXPECT_EQ(At(list, list.ValueOf(l.key)), l.value) << "ValueOf " << l.key;
      EXPECT_EQ(list.Contains(l.key), l.found != kNull) << "Contains " << l.key;
    }
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.ValueOf(nullptr), nullptr);
    EXPECT_FALSE(list.Contains(nullptr));

    std::vector<std::ptrdiff_t> walk;
    for (const char* p = list.First(); p != nullptr && walk.size() < 16; p = list.Next()) walk.push_back(At(list, p));
    EXPECT_EQ(walk, c.walk);
    EXPECT_EQ(list.Next(), nullptr);  // and it stays at the end

    for (const auto& [index, at] : c.getAt) EXPECT_EQ(At(list, list.GetAt(index)), at) << "GetAt " << index;

    EXPECT_FALSE(list.Add("colour"));
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_FALSE(list.AppendMultiSz(MultiSz{"colour", "blue"}.get()));
    EXPECT_FALSE(list.AppendMultiSz(MultiSz{}.get()));
    EXPECT_TRUE(list.EqualsMultiSz(source.get()));  // keys and values alike
    EXPECT_TRUE(Holds(list, c.strings, c.count));
  }
}

TEST(KeyedStringList, LoadTakesAllOrNothingInBothModes) {
  struct Case {
    std::vector<std::string> strings;
    std::size_t bytes;  // closing NUL included
    bool loaded;
  };
  const Case cases[] = {
      {{Text(3070)}, 3072, true},  {{"k", Text(3068)}, 3072, true},       {{"k", Text(3069)}, 3073, false},
      {{Text(3071)}, 3073, false}, {{"k", "v", Text(5000)}, 5006, false},
  };
  for (char separator : {'\0', '='}) {
    const std::int32_t perString = separator == '\0' ? 1 : 2;
    for (const Case& c : cases) {
      const MultiSz source(c.strings);
      ASSERT_EQ(source.size(), c.bytes);
      SCOPED_TRACE(::testing::Message() << "separator " << int(separator) << ", " << c.bytes << " bytes");
      KeyedStringList list(nullptr, separator);
      EXPECT_EQ(list.Load(source.get()), c.loaded);
      if (c.loaded) {
        EXPECT_TRUE(Holds(list, c.strings, perString * static_cast<std::int32_t>(c.strings.size())));
      } else {
        EXPECT_TRUE(Holds(list, {}, 0));
        EXPECT_EQ(list.First(), nullptr);
        EXPECT_EQ(list.Find(c.strings[0].c_str()), nullptr);
        EXPECT_EQ(list.ValueOf("k"), nullptr);
        EXPECT_FALSE(list.Contains("k"));
      }
    }
  }
}

TEST(KeyedStringList, LoadReplacesWholeAndAFailedLoadEmpties) {
  const MultiSz first{"colour", "red", "size", "large"};
  const MultiSz second{"tray", "None"};
  KeyedStringList list(first.get(), '\0');
  list.First();
  list.Next();
  EXPECT_TRUE(list.Load(second.get()));
  EXPECT_TRUE(Holds(list, {"tray", "None"}, 2));
  EXPECT_EQ(list.Cursor(), list.Buffer());
  EXPECT_EQ(list.ValueOf("colour"), nullptr);

  const MultiSz empty{};
  for (const char* refused : {static_cast<const char*>(nullptr), empty.get()}) {
    ASSERT_TRUE(list.Load(first.get()));
    EXPECT_FALSE(list.Load(refused));
    EXPECT_TRUE(Holds(list, {}, 0));
    EXPECT_EQ(list.GetAt(-1), list.Tail());  // the closing empty string
    EXPECT_EQ(list.GetAt(0), nullptr);
  }

  KeyedStringList cleared(MultiSz{"a=b"}.get(), '=');
  cleared.Clear();
  EXPECT_TRUE(Holds(cleared, {}, 0));
  EXPECT_EQ(cleared.Separator(), '=');
}

// Contains and ValueOf search through the virtual Find.
class CaseBlindList : public KeyedStringList {
 public:
  using KeyedStringList::KeyedStringList;
  const char* Find(const char* key) const override {
    if (key == nullptr) return nullptr;
    std::string lower(key);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return KeyedStringList::Find(lower.c_str());
  }
};

// A Find that matches the last equal string, found without the base Find: the
// key position that ValueOf needs is then its own count, not the one the base
// Find keeps of its last match.
class LastMatchList : public KeyedStringList {
 public:
  using KeyedStringList::KeyedStringList;
  const char* Find(const char* key) const override {
    const char* last = nullptr;
    for (const char* p = Buffer(); p < Tail(); p += std::string(p).size() + 1)
      if (key != nullptr && std::string(p) == key) last = p;
    return last;
  }
};

TEST(KeyedStringList, SearchesGoThroughTheVirtualFind) {
  const MultiSz source{"colour", "red"};
  CaseBlindList list(source.get(), '\0');
  EXPECT_TRUE(list.Contains("COLOUR"));
  EXPECT_EQ(Show(list.ValueOf("Colour")), "red");

  // size stands first as a value (position 1), last as a key (position 4).
  const MultiSz pairs{"colour", "size", "size", "large", "size", "small"};
  LastMatchList last(pairs.get(), '\0');
  KeyedStringList plain(pairs.get(), '\0');
  EXPECT_EQ(Show(plain.ValueOf("size")), "(null)");  // the first match is a value
  // The base Find's last match (size as a value) must not answer for the
  // string the override found.
  ASSERT_EQ(At(last, last.KeyedStringList::Find("size")), 7);
  EXPECT_EQ(Show(last.ValueOf("size")), "small");
  EXPECT_EQ(Show(last.ValueOf("large")), "(null)");
}

}  // namespace
}  // namespace dezariz::test
