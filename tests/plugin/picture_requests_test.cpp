// Requests 1006 and 1007 through OupmFunction, as the host calls them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/image_ids.h"
#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"
#include "tests/support/multi_sz.h"

namespace dezariz::test {
namespace {

// The host loads the pictures by these numbers: the names must keep them.
static_assert(IDB_PRINTER == 11002 && IDB_PRINTER_TRAY_MODULE == 11003);

// Neither request looks at the model.
const std::uint32_t kModels[] = {k7720N, k7720DN, 0, 1234, 0xFFFF, 0xABCD0000u | k7720DN};

const char kFeatureList[] = "KTPaperTrayConfiguration\0";  // 26 bytes with the closing NUL
// The size counts 24 letters, the NUL written in the literal and the one the compiler adds, which
// together end a list of one string.
constexpr std::size_t kFeatureListLength = sizeof kFeatureList;

// Capacity 25 is one byte short and must copy nothing, not a cut-off list. 0xFFFFFFFF must count
// as a large unsigned size, not as -1; it also overstates the 64-byte buffer, so the request may
// write no more than the list's own 26 bytes.
TEST(PictureFeatureList, CopiedWholeWhenItFitsElseNothing) {
  const struct {
    std::uint32_t capacity;
    bool copied;
  } cases[] = {{0, false}, {1, false}, {25, false}, {26, true}, {27, true}, {64, true}, {0xFFFFFFFFu, true}};
  for (std::uint32_t model : kModels) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "model " << model << ", capacity " << c.capacity);
      CanaryBuffer<64> out;
      const std::intptr_t result = Call(OUPM_REQ_PICTURE_FEATURES, model, &c.capacity, out.data());
      if (c.copied) {
        EXPECT_EQ(result, reinterpret_cast<std::intptr_t>(out.data()) + 25);  // the closing NUL
        EXPECT_TRUE(out.WroteExactly(kFeatureListLength));
        EXPECT_EQ(std::memcmp(out.bytes(), kFeatureList, kFeatureListLength), 0);
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(out.Untouched());
      }
    }
  }
  // The capacity need not be aligned.
  alignas(4) unsigned char unaligned[8] = {};
  const std::uint32_t capacity = 26;
  // The array is aligned to 4, so one byte in is certain to be a misaligned address for a 32-bit
  // read.
  std::memcpy(unaligned + 1, &capacity, sizeof capacity);
  CanaryBuffer<64> out;
  EXPECT_NE(Call(OUPM_REQ_PICTURE_FEATURES, k7720DN, unaligned + 1, out.data()), 0);
  EXPECT_TRUE(out.WroteExactly(kFeatureListLength));

  EXPECT_EQ(Call(OUPM_REQ_PICTURE_FEATURES, k7720DN, &capacity, nullptr), 0);  // no buffer, nothing copied
}

// The settings list with the given strings, longer than the lists hold when
// padded with further pairs to `length` bytes, closing NUL included.
std::vector<std::string> PaddedTo(std::vector<std::string> strings, std::size_t length) {
  // The count starts at 1 for the list's closing NUL. With the keyword and "1TrayModule" it
  // reaches 1 + 25 + 12 = 38, so a length of 3072 leaves a padding value of 3072 - 38 - 3 = 3031
  // characters. The length must exceed the count by at least 4: the subtraction is unsigned and
  // would wrap, and an empty value would end the list early.
  std::size_t used = 1;
  for (const std::string& s : strings) used += s.size() + 1;
  const std::size_t pad = length - used - 2 - 1;  // a key "K", then the padding value and its NUL
  strings.push_back("K");
  strings.push_back(Text(pad));
  return strings;
}

constexpr const char* kKeyword = "KTPaperTrayConfiguration";

// The identifier comes back twice, as the return value and through out, and the two must agree. A
// result of 0 is still written in full.
std::uint32_t SelectPicture(const char* settings, std::uint32_t model) {
  CanaryBuffer<8> out;
  const std::intptr_t result = Call(OUPM_REQ_PICTURE_ID, model, settings, out.data());
  EXPECT_TRUE(out.WroteExactly(4));
  const auto stored = out.As<std::uint32_t>();
  EXPECT_EQ(result, static_cast<std::intptr_t>(stored)) << "return value and out differ";
  return stored;
}

// The search goes string by string, not pair by pair: the first string equal to the keyword
// decides, and the string after it is the option. So in "Other", keyword, keyword, "1TrayModule"
// the option is the second keyword, and the answer is 0. After an unknown option such as "Large"
// there is no further search. A list over 3072 bytes gives 0 even with a good pair at its front.
TEST(PictureIdentifier, DecidedByTheFirstTrayConfigurationPair) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"no optional tray", {kKeyword, "None"}, IDB_PRINTER},
      {"one optional tray module", {kKeyword, "1TrayModule"}, IDB_PRINTER_TRAY_MODULE},
      {"another option", {kKeyword, "2TrayModule"}, 0},
      {"option names count case", {kKeyword, "none"}, 0},
      {"option name with a trailing blank", {kKeyword, "None "}, 0},
      {"only the auto-configuration keyword", {"QDPaperTrayConfiguration", "1TrayModule"}, 0},
      {"keyword case counts", {"ktpapertrayconfiguration", "None"}, 0},
      {"empty settings", {}, 0},
      {"keyword last, without an option", {"QDDuplexOption", "True", kKeyword}, 0},
      {"keyword first seen as an option", {"Other", kKeyword, kKeyword, "1TrayModule"}, 0},
      {"other pairs before and after",
       {"QDDuplexOption", "True", kKeyword, "1TrayModule", "InstalledMemory", "1280Meg"},
       IDB_PRINTER_TRAY_MODULE},
      {"other pairs after", {kKeyword, "None", "QDPaperTrayConfiguration", "1TrayModule"}, IDB_PRINTER},
      {"the keyword twice: the first pair decides", {kKeyword, "None", kKeyword, "1TrayModule"}, IDB_PRINTER},
      {"the keyword twice, the first without a known option", {kKeyword, "Large", kKeyword, "None"}, 0},
      {"settings of exactly 3072 bytes", PaddedTo({kKeyword, "1TrayModule"}, 3072), IDB_PRINTER_TRAY_MODULE},
      {"settings of 3073 bytes", PaddedTo({kKeyword, "1TrayModule"}, 3073), 0},
      {"settings far longer than 3072 bytes", PaddedTo({kKeyword, "None"}, 10000), 0},
  };
  for (const Case& c : cases) {
    const MultiSz settings(c.settings);
    for (std::uint32_t model : kModels)
      EXPECT_EQ(SelectPicture(settings.get(), model), c.expected)
          << c.name << " (" << settings.size() << " bytes), model " << model;
  }
  // These check the padding itself, so that the two boundary cases above really lie on either side
  // of the limit.
  EXPECT_EQ(MultiSz(PaddedTo({kKeyword, "None"}, 3072)).size(), 3072u);
  EXPECT_EQ(MultiSz(PaddedTo({kKeyword, "None"}, 3073)).size(), 3073u);

  for (std::uint32_t model : kModels) EXPECT_EQ(SelectPicture(nullptr, model), 0u) << "null in";
}

}  // namespace
}  // namespace dezariz::test
