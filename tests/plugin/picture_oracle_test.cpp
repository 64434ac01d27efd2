// Request 1007 through OupmFunction against the lists' answer: the settings
// loaded into a pair-mode KeyedStringList, the keyword's value collected into
// a StringList and compared with each picture's options, as the request was
// first written. Generated settings cluster where the two readings could part:
// the lists' capacity, the keyword's near misses, its repeats and its place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/keyed_string_list.h"
#include "common/pair_value.h"
#include "common/string_list.h"
#include "resources/image_ids.h"
#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"
#include "tests/support/multi_sz.h"

namespace dezariz::test {
namespace {

std::uint32_t ListAnswer(const char* settings) {
  StringList wanted("KTPaperTrayConfiguration\0");
  KeyedStringList current(settings, '\0');
  StringList chosen;
  for (const char* keyword = wanted.First(); keyword != nullptr; keyword = wanted.Next())
    chosen.Add(current.ValueOf(keyword));
  if (chosen.EqualsMultiSz("None\0")) return IDB_PRINTER;
  if (chosen.EqualsMultiSz("1TrayModule\0")) return IDB_PRINTER_TRAY_MODULE;
  return 0;
}

// The module's answer, written exactly as wide as it is and returned too.
std::uint32_t ModuleAnswer(const char* settings, bool& wellFormed) {
  CanaryBuffer<8> out;
  const std::intptr_t result = Call(OUPM_REQ_PICTURE_ID, k7720DN, settings, out.data());
  const auto stored = out.As<std::uint32_t>();
  wellFormed = out.WroteExactly(4) && result == static_cast<std::intptr_t>(stored);
  return stored;
}

constexpr const char* kKeyword = "KTPaperTrayConfiguration";
constexpr std::size_t kCapacity = StringList::kCapacity;

std::string Image(const std::vector<std::string>& strings) {
  std::string bytes;
  for (const std::string& s : strings) bytes.append(s.c_str(), s.size() + 1);
  return bytes + '\0';
}

// The strings of a MultiSz, for a failure's message.
std::string Describe(const char* settings) {
  std::ostringstream text;
  std::size_t at = 0;
  for (; settings[at] != '\0' && at < 40000; at += std::strlen(settings + at) + 1) {
    const std::string s(settings + at);
    text << " \"" << (s.size() > 40 ? s.substr(0, 20) + "..." : s) << "\"(" << s.size() << ")";
  }
  return std::to_string(at + 1) + " bytes:" + text.str();
}

// Settings made of pairs (the keyword, its near misses, other keys; the
// options, their near misses, other texts), sometimes with a string more that
// puts the later keys at odd places, sometimes ending with a key alone, and
// mostly long enough, by a filler string among them, to end on either side
// of the capacity or far beyond it. Written into a buffer used again and
// again: millions of inputs cost little beside the two answers.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random(seed) {}

  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random() % n); }

  // The MultiSz's bytes, closing NUL included, into image.
  void Settings(std::vector<char>& image) {
    count = 0;
    const std::size_t pairs = Below(6);
    const std::size_t extra = Below(4) == 0 ? Below(2 * pairs + 1) : kNone;
    for (std::size_t i = 0; i < 2 * pairs; ++i) {
      if (i == extra) Other();
      i % 2 == 0 ? Key() : Option();
    }
    if (extra == 2 * pairs) Other();
    if (Below(6) == 0) Key();
    std::size_t used = 1;
    for (std::size_t i = 0; i < count; ++i) used += pieces[i].length + 1;
    const std::size_t shape = Below(8);
    std::size_t target = 0;
    if (shape >= 3 && shape < 7) target = kCapacity - 48 + Below(96);
    if (shape == 7) target = kCapacity + 1 + Below(3000);
    if (target > used + 1) {  // a filler string among the others takes up the rest
      const std::size_t at = Below(count + 1);
      for (std::size_t i = count; i > at; --i) pieces[i] = pieces[i - 1];
      pieces[at] = Piece{{}, target - used - 1, "pK"[Below(2)]};
      ++count;
    }
    image.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const Piece& piece = pieces[i];
      if (piece.fill != '\0')
        image.insert(image.end(), piece.length, piece.fill);
      else
        image.insert(image.end(), piece.text, piece.text + piece.length);
      image.push_back('\0');
    }
    image.push_back('\0');
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  struct Piece {
    char text[40];
    std::size_t length;
    char fill;  // not NUL: length bytes of it
  };

  void Add(const char* text, std::size_t length) {
    Piece& piece = pieces[count++];
    std::memcpy(piece.text, text, length);
    piece.length = length;
    piece.fill = '\0';
  }
  void Add(const char* text) { Add(text, std::strlen(text)); }

  void Key() {
    const std::size_t n = std::strlen(kKeyword);
    switch (Below(8)) {
      case 0:
        return Add(kKeyword, 1 + Below(n - 1));  // a prefix
      case 1: {
        Add(kKeyword);
        Piece& piece = pieces[count - 1];
        for (std::size_t more = 1 + Below(3); more > 0; --more) piece.text[piece.length++] = "xK\x01"[Below(3)];
        return;
      }
      case 2: {
        Add(kKeyword);
        pieces[count - 1].text[Below(n)] ^= static_cast<char>(1 + Below(127));  // one byte differs, never to NUL
        return;
      }
      case 3:
        return Below(2) ? Add("QDPaperTrayConfiguration") : Other();
      default:
        return Add(kKeyword);
    }
  }
  void Option() {
    static const char* const kNear[] = {"none", "None ", "Non", "1TrayModul", "1TrayModules", "2TrayModule", "N"};
    switch (Below(6)) {
      case 0:
        return Add(kNear[Below(std::size(kNear))]);
      case 1:
        return Other();
      default:
        return Add(Below(2) ? "None" : "1TrayModule");
    }
  }
  void Other() {
    char text[39];
    const std::size_t n = 1 + Below(Below(4) == 0 ? sizeof text : 12);
    for (std::size_t i = 0; i < n; ++i) text[i] = "KTaN1\x80 z"[Below(8)];
    Add(text, n);
  }

  std::mt19937_64 random;
  Piece pieces[16];
  std::size_t count = 0;
};

// The settings placed at every alignment among bytes that must not count:
// NULs, the keyword's first byte and the keyword itself, before and after.
class Placement {
 public:
  Placement() : bytes(kSpace, '\0') {}
  const char* Place(const std::vector<char>& image, std::size_t offset, std::size_t junk) {
    static const char kJunk[] = "\0KTPaperTrayConfiguration\0None\0\0K";
    char* space = bytes.data();
    for (std::size_t i = 0; i < kBefore + offset; ++i) space[i] = kJunk[(i + junk) % (sizeof kJunk - 1)];
    std::memcpy(space + kBefore + offset, image.data(), image.size());
    const std::size_t end = kBefore + offset + image.size();
    for (std::size_t i = end; i < end + 64 && i < kSpace; ++i) space[i] = kJunk[(i + junk) % (sizeof kJunk - 1)];
    return space + kBefore + offset;
  }

 private:
  static constexpr std::size_t kBefore = 128;
  static constexpr std::size_t kSpace = kBefore + 64 + 24576 + 64;
  std::vector<char> bytes;
};

// The lists' answer, after a failure for the first few that the module does not give.
std::uint32_t Compare(const char* settings, int& reported) {
  bool wellFormed = false;
  const std::uint32_t expected = ListAnswer(settings);
  const std::uint32_t actual = ModuleAnswer(settings, wellFormed);
  if ((expected != actual || !wellFormed) && ++reported <= 5)
    ADD_FAILURE() << Describe(settings) << " at offset " << (reinterpret_cast<std::uintptr_t>(settings) % 64)
                  << ": lists " << expected << ", module " << actual << (wellFormed ? "" : ", out or result malformed");
  return expected;
}

TEST(PictureOracle, EdgesOfTheCapacityAndOfTheKeyword) {
  std::vector<std::vector<std::string>> cases = {
      {},
      {kKeyword},
      {kKeyword, "None"},
      {kKeyword, "1TrayModule"},
      {"x", kKeyword, kKeyword, "None"},
      {kKeyword, "None", kKeyword, "1TrayModule"},
      {kKeyword, "2TrayModule", kKeyword, "None"},
      {"KTPaperTrayConfiguratio", "None", kKeyword, "1TrayModule"},
  };
  // The deciding pair at every place around the capacity's end: the keyword
  // or its option ending before, on or after the last byte the lists hold.
  for (const char* option : {"None", "1TrayModule"}) {
    const std::size_t pair = std::strlen(kKeyword) + 1 + std::strlen(option) + 1;
    for (std::size_t end = kCapacity - pair - 40; end <= kCapacity + 40; ++end) {
      cases.push_back({"p", std::string(end - pair - 3, 'p'), kKeyword, option});  // closing NUL at offset end
      cases.push_back({std::string(end - pair - 1, 'p'), kKeyword, option});       // the keyword at an odd place
      cases.push_back({std::string(end - pair + 16, 'p'), "q", kKeyword, option, "r"});
    }
  }
  // The keyword last, without its option, ending on either side of the last byte.
  for (std::size_t end = kCapacity - 40; end <= kCapacity + 8; ++end)
    cases.push_back({"p", std::string(end - std::strlen(kKeyword) - 4, 'p'), kKeyword});
  for (std::size_t n = kCapacity - 4; n <= kCapacity + 4; ++n) cases.push_back({kKeyword, "None", Text(n - 32)});
  cases.push_back({kKeyword, "None", Text(20000)});

  Placement placement;
  int reported = 0;
  static constexpr auto kKey = MakePairKey("KTPaperTrayConfiguration");
  for (const auto& strings : cases) {
    const std::string bytes = Image(strings);
    const std::vector<char> image(bytes.begin(), bytes.end());
    for (std::size_t offset = 0; offset < 64; ++offset) {
      const char* settings = placement.Place(image, offset, offset);
      Compare(settings, reported);
      // The reading itself gives the list's value, the empty one of a last key included.
      const KeyedStringList list(settings, '\0');
      const char* listValue = list.ValueOf(kKeyword);
      const char* value = PairValue(settings, kKey, kCapacity);
      EXPECT_EQ(value == nullptr, listValue == nullptr) << Describe(settings);
      if (value != nullptr && listValue != nullptr) {
        EXPECT_STREQ(value, listValue) << Describe(settings);
      }
    }
    const MultiSz exact(strings);  // an exactly sized block: a byte read past it shows under AddressSanitizer
    Compare(exact.get(), reported);
  }
  EXPECT_EQ(reported, 0);
}

TEST(PictureOracle, GeneratedSettings) {
  constexpr std::uint64_t kSeed = 36;
  // Two million; a run under an emulator (the aarch64 suites under qemu-user) may ask for fewer.
  const char* asked = std::getenv("DEZARIZ_GENERATED_INPUTS");
  const long kInputs = asked != nullptr && std::atol(asked) > 0 ? std::atol(asked) : 2'000'000;
  Generator generate(kSeed);
  Placement placement;
  int reported = 0;
  long answered[3] = {};
  std::vector<char> image;
  image.reserve(2 * kCapacity + 4096);
  for (long i = 0; i < kInputs; ++i) {
    generate.Settings(image);
    const char* settings = placement.Place(image, generate.Below(64), generate.Below(64));
    const std::uint32_t answer = Compare(settings, reported);
    ++answered[answer == IDB_PRINTER ? 1 : answer == IDB_PRINTER_TRAY_MODULE ? 2 : 0];
  }
  EXPECT_EQ(reported, 0) << "seed " << kSeed;
  // Each answer is reached often, or the inputs test little.
  for (long n : answered) EXPECT_GT(n, kInputs / 20);
}

}  // namespace
}  // namespace dezariz::test
