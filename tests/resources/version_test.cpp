// The version block as the host and the shell read it: through
// GetFileVersionInfoW and VerQueryValueW on the built module's file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/resources/dll_under_test.h"

namespace dezariz::test {
namespace {

// SetUp reads the module's whole version block into memory and Query looks values up in it. The
// pointers Query returns lead into block, so they hold only while the fixture lives and block is
// not resized.
class VersionBlock : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = ModulePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version block in " << testing::PrintToString(path);
    block.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  }

  // Null when the block has no such value.
  const void* Query(const wchar_t* subBlock, UINT* length) {
    void* value = nullptr;
    *length = 0;
    // The unit of length depends on the value: bytes for the root and the translation table,
    // characters for a string value.
    if (!VerQueryValueW(block.data(), subBlock, &value, length)) return nullptr;
    return value;
  }

  std::vector<BYTE> block;
};

TEST_F(VersionBlock, FixedValuesAreTheModulesOwn) {
  UINT length = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", &length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // File version 0.3.1281.4208, product version 4.2.8.37: the two differ.
  EXPECT_EQ(fixed->dwFileVersionMS, (0u << 16) | 3u);
  // Each DWORD packs two 16-bit parts, the more significant one high: 1281 and 4208 give
  // 0x05011070.
  EXPECT_EQ(fixed->dwFileVersionLS, (1281u << 16) | 4208u);
  EXPECT_EQ(fixed->dwProductVersionMS, (4u << 16) | 2u);
  EXPECT_EQ(fixed->dwProductVersionLS, (8u << 16) | 37u);
  // The mask declares the low six flag bits meaningful, so the zero flags below say that none of
  // them is set.
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DRV));
  EXPECT_EQ(fixed->dwFileSubtype, static_cast<DWORD>(VFT2_DRV_VERSIONED_PRINTER));
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(VersionBlock, TranslationIsLanguageNeutralUtf16) {
  UINT length = 0;
  const auto* pairs = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &length));
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one language and code page pair";
  // The language comes first, then the code page: 0x04B0 is 1200, UTF-16.
  EXPECT_EQ(pairs[0], 0x0000);
  EXPECT_EQ(pairs[1], 0x04B0);
}

TEST_F(VersionBlock, StringValuesReadFromTheNeutralBlock) {
  struct Row {
    const wchar_t* name;
    const wchar_t* value;  // null: free text, only required to be there
  };
  const Row rows[] = {
      {L"CompanyName", L"Tarvel Corporation"},
      {L"FileDescription", L"Tarvel PostScript Printer Driver"},
      {L"FileVersion", L"4.2.8.37"},
      {L"InternalName", L"qdpscsse"},
      {L"LegalCopyright", nullptr},
      {L"OriginalFilename", L"qdpscsse.fpl"},
      {L"ProductName", L"Tarvel PostScript Printer Driver"},
      {L"ProductVersion", L"4.2.8.37"},
  };
  for (const auto& row : rows) {
    // A string table is named by language and code page as eight hex digits: 0x0000 and 0x04B0
    // make 000004b0, matching the translation pair.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + row.name;
    UINT length = 0;
    const auto* text = static_cast<const wchar_t*>(Query(path.c_str(), &length));
    ASSERT_NE(text, nullptr) << testing::PrintToString(path);
    const std::wstring value(text);
    if (row.value != nullptr) {
      EXPECT_EQ(value, row.value) << testing::PrintToString(path);
    } else {
      EXPECT_NE(value.find(L"Tarvel"), std::wstring::npos) << testing::PrintToString(value);
      EXPECT_NE(value.find(L"Copyright"), std::wstring::npos) << testing::PrintToString(value);
    }
  }
}

// Collects every version resource with each of its languages, so an extra block or language fails
// the comparison just as a missing one does. The language here is the one the resource is filed
// under, separate from the neutral language stated inside the block.
TEST(VersionResource, OneBlockUnderItalianOnly) {
  const HMODULE module = ResourceModule();
  ASSERT_NE(module, nullptr);
  std::vector<std::pair<ULONG_PTR, WORD>> found;
  EnumResourceNamesW(
      module, RT_VERSION,
      [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR param) -> BOOL {
        EnumResourceLanguagesW(
            m, type, name,
            [](HMODULE, LPCWSTR, LPCWSTR name, WORD language, LONG_PTR inner) -> BOOL {
              // An integer resource ID travels in the pointer itself, so the cast yields 1 for ID
              // 1. The callbacks must be plain function pointers and cannot capture, hence the
              // vector's address in the LONG_PTR.
              reinterpret_cast<std::vector<std::pair<ULONG_PTR, WORD>>*>(inner)->emplace_back(
                  reinterpret_cast<ULONG_PTR>(name), language);
              return TRUE;
            },
            param);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&found));
  const std::vector<std::pair<ULONG_PTR, WORD>> expected = {{1, kItalian}};
  EXPECT_EQ(found, expected) << "version block 1 under 1040, and nothing else";
}

}  // namespace
}  // namespace dezariz::test
