// libFuzzer target: arbitrary bytes become MultiSz runs, texts and a sequence
// of operations on a StringList and a KeyedStringList, and settings for the
// picture requests. After every step the lists' invariants are checked, the
// StringList against a plain model of the strings it should hold, the keyed
// list in pair mode against a plain reading of its strings, and the picture
// answer against its rule. Any difference aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/keyed_string_list.h"
#include "common/string_list.h"
#include "plugin/picture_selection.h"
#include "resources/image_ids.h"
#include "tests/support/fuzz_check.h"

namespace dezariz {
// Nothing here is deleted; reaching the release is a fault.
void MemBlockFree(void*) { std::abort(); }
}  // namespace dezariz

namespace {

using dezariz::KeyedStringList;
using dezariz::StringList;

constexpr std::size_t kCapacity = StringList::kCapacity;

// Texts that the module's requests and the boundaries care about.
const char* const kTokens[] = {
    "KTPaperTrayConfiguration",
    "None",
    "1TrayModule",
    "QDPaperTrayConfiguration",
    "colour",
    "red",
    "=",
    "==",
    "a=b",
    "k=",
    "=v",
    "x",
    "K",
    "none",
};

// Bytes in a block of exactly their size, so that any read past the end shows.
class Owned {
 public:
  Owned() = default;
  explicit Owned(const std::string& bytes) : block(new char[bytes.size()]), length(bytes.size()) {
    std::memcpy(block.get(), bytes.data(), bytes.size());
  }
  const char* get() const { return block.get(); }
  std::size_t size() const { return length; }

 private:
  std::unique_ptr<char[]> block;
  std::size_t length = 0;
};

// The strings of a MultiSz, up to the first empty one.
std::vector<std::string> StringsOf(const char* multiSz) {
  std::vector<std::string> strings;
  for (const char* p = multiSz; *p != '\0'; p += std::strlen(p) + 1) strings.emplace_back(p);
  return strings;
}

std::size_t LengthOf(const std::vector<std::string>& strings) {  // closing NUL included
  std::size_t length = 1;
  for (const std::string& s : strings) length += s.size() + 1;
  return length;
}

std::string Image(const std::vector<std::string>& strings) {
  std::string image;
  for (const std::string& s : strings) image.append(s.c_str(), s.size() + 1);
  return image;
}

std::size_t OffsetOf(const StringList& list, const char* p) {
  CHECK(p >= list.Buffer() && p <= list.Tail());
  return static_cast<std::size_t>(p - list.Buffer());
}

// What every list keeps: the held strings from the first byte, none empty,
// the closing NUL at tail, nothing but zeros after it, the cursor inside.
void CheckInvariants(const StringList& list, std::int32_t itemsPerString) {
  const char* buffer = list.Buffer();
  const std::size_t used = static_cast<std::size_t>(list.Tail() - buffer);
  CHECK(list.Tail() >= buffer && used < kCapacity);
  for (std::size_t i = used; i < kCapacity; ++i) CHECK(buffer[i] == '\0');
  std::int32_t strings = 0;
  for (std::size_t i = 0; i < used; i += std::strlen(buffer + i) + 1) {
    CHECK(buffer[i] != '\0');
    ++strings;
  }
  CHECK(list.Count() == strings * itemsPerString);
  CHECK(list.Cursor() >= buffer && list.Cursor() <= list.Tail());
}

// The StringList as it should be: its strings and the walk's position.
struct Model {
  std::vector<std::string> strings;
  std::size_t cursor = 0;  // byte offset

  std::size_t Used() const { return LengthOf(strings) - 1; }
  std::string Bytes() const {
    std::string bytes = Image(strings);
    bytes.resize(kCapacity, '\0');
    return bytes;
  }
  std::size_t OffsetOfString(std::size_t index) const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) offset += strings[i].size() + 1;
    return offset;
  }
};

void CheckAgainst(const StringList& list, const Model& model) {
  CheckInvariants(list, 1);
  CHECK(list.Count() == static_cast<std::int32_t>(model.strings.size()));
  CHECK(static_cast<std::size_t>(list.Tail() - list.Buffer()) == model.Used());
  CHECK(std::memcmp(list.Buffer(), model.Bytes().data(), kCapacity) == 0);
  CHECK(OffsetOf(list, list.Cursor()) == model.cursor);
}

// A text argument: null, input bytes, a long run (for the 3072-byte edges),
// a token, a held string, or a pointer into one of the lists' own buffers.
class Arguments {
 public:
  Arguments(FuzzedDataProvider& in, const StringList& list, const KeyedStringList& keyed)
      : input(in), stringList(list), keyedList(keyed) {}

  const char* Text() {
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
        return nullptr;
      case 1:
        return KeepText(input.ConsumeRandomLengthString(64));
      case 2:
        return KeepText(Run());
      case 3:
        return KeepText(Token());
      case 4:
        return KeepText(HeldString());
      case 5:
        return InsideOf(stringList);
      default:
        return InsideOf(keyedList);
    }
  }

  // A MultiSz argument: null, raw bytes closed by two NULs, strings put
  // together from the text sources, or a list's own content from a string on.
  const char* MultiSz() {
    switch (input.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
        return nullptr;
      case 1: {
        std::string bytes = input.ConsumeRandomLengthString(4096);
        bytes.append(2, '\0');
        return KeepBytes(bytes);
      }
      case 2: {
        std::string bytes;
        for (int n = input.ConsumeIntegralInRange<int>(0, 8); n > 0; --n) {
          std::string s = Piece();
          if (!s.empty()) bytes.append(s.c_str(), s.size() + 1);
        }
        bytes.push_back('\0');
        return KeepBytes(bytes);
      }
      case 3:
        return StringStartOf(stringList);
      default:
        return StringStartOf(keyedList);
    }
  }

  std::string Settings() {  // keyword/option pairs as the host sends them
    std::string bytes;
    for (int n = input.ConsumeIntegralInRange<int>(0, 10); n > 0; --n) {
      std::string s = input.ConsumeBool() ? Token() : Piece();
      if (!s.empty()) bytes.append(s.c_str(), s.size() + 1);
    }
    bytes.push_back('\0');
    return bytes;
  }

 private:
  // Lengths near the edges come often: a whole list, or what is left of one.
  std::string Run() {
    const std::size_t near = input.ConsumeIntegralInRange<std::size_t>(0, 4);
    std::size_t length;
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        length = input.ConsumeIntegralInRange<std::size_t>(0, kCapacity + 8);
        break;
      case 1:
        length = kCapacity - 4 + near;
        break;
      default: {
        const StringList& list = input.ConsumeBool() ? stringList : keyedList;
        const std::size_t room = kCapacity - static_cast<std::size_t>(list.Tail() - list.Buffer());
        length = room + near >= 4 ? room + near - 4 : 0;
        break;
      }
    }
    const char c = static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255));
    return std::string(length, c);
  }
  std::string Token() { return kTokens[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTokens) - 1)]; }
  std::string HeldString() {
    if (stringList.Count() == 0) return {};
    return stringList.GetAt(input.ConsumeIntegralInRange<std::int32_t>(0, stringList.Count() - 1));
  }
  std::string Piece() {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        return input.ConsumeRandomLengthString(64).c_str();
      case 1:
        return Run();
      case 2:
        return Token();
      default:
        return HeldString();
    }
  }
  // Any byte of the held MultiSz up to its closing NUL starts a valid text.
  const char* InsideOf(const StringList& list) {
    const std::size_t used = static_cast<std::size_t>(list.Tail() - list.Buffer());
    return list.Buffer() + input.ConsumeIntegralInRange<std::size_t>(0, used);
  }
  // A string's start (or the closing NUL) starts a valid MultiSz.
  const char* StringStartOf(const StringList& list) {
    std::vector<const char*> starts;
    for (const char* p = list.Buffer(); p < list.Tail(); p += std::strlen(p) + 1) starts.push_back(p);
    starts.push_back(list.Tail());
    return starts[input.ConsumeIntegralInRange<std::size_t>(0, starts.size() - 1)];
  }
  // A text ends at its first NUL; a MultiSz keeps all of its bytes.
  const char* KeepText(const std::string& text) { return KeepBytes(std::string(text.c_str()) + '\0'); }
  const char* KeepBytes(const std::string& bytes) {
    kept.emplace_back(bytes);
    return kept.back().get();
  }

  FuzzedDataProvider& input;
  const StringList& stringList;
  const KeyedStringList& keyedList;
  std::vector<Owned> kept;
};

// A MultiSz the list would hold: null, empty and too-long ones give nothing.
std::vector<std::string> Accepted(const char* multiSz) {
  if (multiSz == nullptr) return {};
  std::vector<std::string> strings = StringsOf(multiSz);
  return LengthOf(strings) <= kCapacity ? strings : std::vector<std::string>{};
}

// ---- StringList operations against the model ----

void StepStringList(int op, StringList& list, Model& model, Arguments& args, FuzzedDataProvider& in) {
  switch (op) {
    case 0: {  // Add
      const char* text = args.Text();
      const std::string copy = text != nullptr ? text : "";
      const bool fits = text != nullptr && !copy.empty() && model.Used() + copy.size() + 2 <= kCapacity;
      CHECK(list.Add(text) == fits);
      if (fits) model.strings.push_back(copy);
      break;
    }
    case 1: {  // AppendMultiSz
      const char* multiSz = args.MultiSz();
      std::vector<std::string> strings;
      if (multiSz != nullptr) strings = StringsOf(multiSz);
      const bool fits = multiSz != nullptr && LengthOf(strings) <= kCapacity - model.Used();
      CHECK(list.AppendMultiSz(multiSz) == fits);
      if (fits) model.strings.insert(model.strings.end(), strings.begin(), strings.end());
      break;
    }
    case 2: {  // Contains
      const char* text = args.Text();
      bool held = false;
      for (const std::string& s : model.strings) held = held || (text != nullptr && s == text);
      CHECK(list.Contains(text) == held);
      break;
    }
    case 3: {  // GetAt
      const std::int32_t index = in.ConsumeIntegralInRange<std::int32_t>(-2, list.Count() + 2);
      const char* p = list.GetAt(index);
      if (index < 0 || index >= static_cast<std::int32_t>(model.strings.size())) {
        CHECK(p == nullptr);
      } else {
        CHECK(p != nullptr && OffsetOf(list, p) == model.OffsetOfString(static_cast<std::size_t>(index)));
      }
      break;
    }
    case 4: {  // First
      const char* p = list.First();
      model.cursor = 0;
      CHECK(model.strings.empty() ? p == nullptr : p == list.Buffer());
      break;
    }
    case 5: {  // Next, on the model's bytes
      const std::string bytes = model.Bytes();
      const std::size_t n = std::strlen(bytes.c_str() + model.cursor);
      const char* expected = nullptr;
      if (n != 0 && model.cursor + n < model.Used()) {
        model.cursor += n + 1;
        if (bytes[model.cursor] != '\0') expected = list.Buffer() + model.cursor;
      }
      CHECK(list.Next() == expected);
      break;
    }
    case 6: {  // EqualsMultiSz
      const char* multiSz = args.MultiSz();
      const bool equal = multiSz != nullptr && StringsOf(multiSz) == model.strings;
      CHECK(list.EqualsMultiSz(multiSz) == equal);
      break;
    }
    case 7:
      list.Clear();
      model = Model{};
      break;
    default: {  // CopyMultiSz into an exactly sized buffer
      const char* multiSz = args.MultiSz();
      const std::size_t capacity = in.ConsumeIntegralInRange<std::size_t>(0, kCapacity + 8);
      std::unique_ptr<char[]> destination(new char[capacity == 0 ? 1 : capacity]);  // exact: overruns show
      std::memset(destination.get(), 0x5A, capacity);
      std::int32_t count = -1;
      char* end = dezariz::CopyMultiSz(destination.get(), multiSz, capacity, &count);
      if (multiSz == nullptr) {
        CHECK(end == nullptr && count == -1);
        break;
      }
      const std::vector<std::string> strings = StringsOf(multiSz);
      const std::size_t length = LengthOf(strings);
      if (capacity < length) {
        CHECK(end == nullptr && count == -1);
        for (std::size_t i = 0; i < capacity; ++i) CHECK(destination[i] == 0x5A);
      } else {
        CHECK(end == destination.get() + length - 1);
        CHECK(count == static_cast<std::int32_t>(strings.size()));
        CHECK(std::memcmp(destination.get(), multiSz, length) == 0);
        for (std::size_t i = length; i < capacity; ++i) CHECK(destination[i] == 0x5A);
      }
      break;
    }
  }
}

// ---- KeyedStringList operations ----

struct Lookup {
  const char* found = nullptr;
  const char* value = nullptr;
};

// Pair mode read plainly: the first string equal to key is found; at an even
// position it is a key, whose value is the next string (or the closing empty one).
Lookup LookUpPair(const KeyedStringList& keyed, const char* key) {
  std::size_t position = 0;
  for (const char* p = keyed.Buffer(); p < keyed.Tail(); p += std::strlen(p) + 1, ++position)
    if (std::strcmp(p, key) == 0) return {p, position % 2 == 0 ? p + std::strlen(p) + 1 : nullptr};
  return {};
}

// In-string mode read plainly: each string's segments start at its first byte
// and after each separator that is not its last character; the first segment
// that starts with the key, followed by a separator or the string's end, is
// found, and the text after that separator is the value.
Lookup LookUpSegment(const KeyedStringList& keyed, const std::string& key) {
  const char separator = keyed.Separator();
  for (const char* p = keyed.Buffer(); p < keyed.Tail(); p += std::strlen(p) + 1) {
    const std::string string(p);
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i + 1 < string.size(); ++i)
      if (string[i] == separator) starts.push_back(i + 1);
    for (std::size_t start : starts) {
      if (string.compare(start, key.size(), key) != 0 || start + key.size() > string.size()) continue;
      const std::size_t after = start + key.size();
      if (after == string.size()) return {p + start, nullptr};
      if (string[after] == separator) return {p + start, p + after + 1};
    }
  }
  return {};
}

void StepKeyed(int op, KeyedStringList& keyed, Arguments& args, FuzzedDataProvider& in) {
  const bool pairs = keyed.Separator() == '\0';
  const std::string before(keyed.Buffer(), kCapacity);
  const std::int32_t countBefore = keyed.Count();
  bool changes = false;
  switch (op) {
    case 0: {  // Load
      const char* multiSz = args.MultiSz();
      // Loading the list's own content clears it first, so nothing is left to load.
      const bool own = multiSz >= keyed.Buffer() && multiSz < keyed.Buffer() + kCapacity;
      const std::vector<std::string> expected = own ? std::vector<std::string>{} : Accepted(multiSz);
      CHECK(keyed.Load(multiSz) == !expected.empty());
      CHECK(keyed.Tail() - keyed.Buffer() == static_cast<std::ptrdiff_t>(LengthOf(expected) - 1));
      CHECK(std::memcmp(keyed.Buffer(), Image(expected).data(), LengthOf(expected) - 1) == 0);
      CHECK(keyed.Cursor() == keyed.Buffer());
      changes = true;
      break;
    }
    case 1: {  // Find, ValueOf, Contains
      const char* key = args.Text();
      const char* found = keyed.Find(key);
      const char* value = keyed.ValueOf(key);
      CHECK(keyed.Contains(key) == (found != nullptr));
      if (key == nullptr) {
        CHECK(found == nullptr && value == nullptr);
        break;
      }
      const Lookup expected = pairs ? LookUpPair(keyed, key) : LookUpSegment(keyed, key);
      CHECK(found == expected.found && value == expected.value);
      break;
    }
    case 2: {  // GetAt: from the first byte, index entries of one or two strings each
      const std::int32_t index = in.ConsumeIntegralInRange<std::int32_t>(-2, keyed.Count() + 2);
      const char* p = keyed.GetAt(index);
      const std::vector<std::string> strings = StringsOf(keyed.Buffer());
      const std::size_t pass = static_cast<std::size_t>(index > 0 ? index : 0) * (pairs ? 2 : 1);
      if (index >= keyed.Count() || pass > strings.size()) {
        CHECK(p == nullptr);
      } else {
        std::size_t offset = 0;
        for (std::size_t i = 0; i < pass; ++i) offset += strings[i].size() + 1;
        CHECK(p == keyed.Buffer() + offset);
      }
      break;
    }
    case 3: {  // First
      const char* p = keyed.First();
      CHECK(p == (keyed.Count() != 0 ? keyed.Buffer() : nullptr));
      break;
    }
    case 4: {  // Next: over one string, or in pair mode over the text and the value it is found with
      const char* cursor = keyed.Cursor();
      const std::size_t n = std::strlen(cursor);
      const char* expected = nullptr;
      const char* after = cursor;
      const char* value = pairs && n != 0 ? LookUpPair(keyed, cursor).value : nullptr;
      if (n != 0 && (!pairs || value != nullptr)) {
        const std::size_t end =
            static_cast<std::size_t>(cursor - keyed.Buffer()) + n + (pairs ? 1 + std::strlen(value) : 0);
        if (end < static_cast<std::size_t>(keyed.Tail() - keyed.Buffer())) {
          after = keyed.Buffer() + end + 1;
          if (*after != '\0') expected = after;
        }
      }
      CHECK(keyed.Next() == expected);
      CHECK(keyed.Cursor() == after);
      break;
    }
    case 5:  // Add and AppendMultiSz are switched off
      CHECK(!keyed.Add(args.Text()));
      CHECK(!keyed.AppendMultiSz(args.MultiSz()));
      break;
    case 6: {  // the inherited comparison reads keys and values alike
      const char* multiSz = args.MultiSz();
      CHECK(keyed.EqualsMultiSz(multiSz) == (multiSz != nullptr && StringsOf(multiSz) == StringsOf(keyed.Buffer())));
      break;
    }
    default:
      keyed.Clear();
      changes = true;
      break;
  }
  CheckInvariants(keyed, pairs ? 1 : 2);
  if (!changes) {
    CHECK(std::memcmp(before.data(), keyed.Buffer(), kCapacity) == 0);
    CHECK(keyed.Count() == countBefore);
  }
}

// ---- the picture requests ----

std::uint32_t ExpectedPicture(const char* settings) {
  const std::vector<std::string> strings = Accepted(settings);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i] != "KTPaperTrayConfiguration") continue;
    if (i % 2 != 0 || i + 1 == strings.size()) return 0;
    if (strings[i + 1] == "None") return IDB_PRINTER;
    if (strings[i + 1] == "1TrayModule") return IDB_PRINTER_TRAY_MODULE;
    return 0;
  }
  return 0;
}

void StepPicture(Arguments& args, FuzzedDataProvider& in) {
  const std::string bytes = args.Settings();
  const Owned owned(bytes);
  const char* settings = in.ConsumeBool() ? owned.get() : args.MultiSz();
  std::uint32_t out = 0xA5A5A5A5u;
  const std::uint32_t answer = dezariz::SelectPicture(settings, dezariz::OutValue<std::uint32_t>(&out));
  CHECK(answer == out);
  CHECK(answer == ExpectedPicture(settings));

  const std::uint32_t capacity = in.ConsumeIntegralInRange<std::uint32_t>(0, 40);
  std::unique_ptr<char[]> buffer(new char[capacity == 0 ? 1 : capacity]);
  char* end = dezariz::CopyPictureFeatureList(&capacity, capacity == 0 ? nullptr : buffer.get());
  if (capacity < 26) {
    CHECK(end == nullptr);
  } else {
    CHECK(end == buffer.get() + 25 && std::memcmp(buffer.get(), "KTPaperTrayConfiguration\0", 26) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  char separator = '\0';
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      break;
    case 1:
      separator = '=';
      break;
    case 2:
      separator = ':';
      break;
    default:
      separator = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
      break;
  }

  // The lists live on the stack, as their users keep them.
  StringList list;
  KeyedStringList keyed(nullptr, separator);
  Model model;
  {
    Arguments args(in, list, keyed);
    const char* initial = args.MultiSz();
    StringList built(initial);
    model.strings = Accepted(initial);
    CheckAgainst(built, model);
    for (const std::string& s : model.strings) CHECK(list.Add(s.c_str()));
    CheckAgainst(list, model);

    const char* loaded = args.MultiSz();
    KeyedStringList fresh(loaded, separator);
    CHECK(StringsOf(fresh.Buffer()) == Accepted(loaded));
    CheckInvariants(fresh, separator == '\0' ? 1 : 2);
    keyed.Load(loaded);
    CHECK(std::memcmp(keyed.Buffer(), fresh.Buffer(), kCapacity) == 0 && keyed.Count() == fresh.Count());
  }

  Arguments args(in, list, keyed);
  for (int steps = 0; in.remaining_bytes() > 0 && steps < 256; ++steps) {
    const int op = in.ConsumeIntegralInRange<int>(0, 18);
    if (op < 9) {
      StepStringList(op, list, model, args, in);
      CheckAgainst(list, model);
    } else if (op < 17) {
      StepKeyed(op - 9, keyed, args, in);
    } else {
      StepPicture(args, in);
    }
  }
  return 0;
}
