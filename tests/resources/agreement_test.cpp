// The licence agreement as the host reads it: the named type EULA_DOC,
// identifier 11700, Italian, shown as plain Windows-1252 text with CR LF lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/resources/dll_under_test.h"

namespace dezariz::test {
namespace {

constexpr DWORD kDocumentBytes = 9946;
constexpr int kDocumentLines = 45;

std::string DocumentBytes() {
  const HMODULE module = ResourceModule();
  if (module == nullptr) return {};
  HRSRC found = FindResourceExW(module, L"EULA_DOC", MAKEINTRESOURCEW(11700), kItalian);
  if (found == nullptr) {
    ADD_FAILURE() << "EULA_DOC 11700 not found under 1040";
    return {};
  }
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return std::string(data, SizeofResource(module, found));
}

TEST(AgreementDocument, OnlyUnderItsNamedTypeIdentifierAndItalian) {
  const HMODULE module = ResourceModule();
  ASSERT_NE(module, nullptr);
  std::vector<ULONG_PTR> names;
  EnumResourceNamesW(
      module, L"EULA_DOC",
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::vector<ULONG_PTR>*>(param)->push_back(
            IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&names));
  EXPECT_EQ(names, std::vector<ULONG_PTR>{11700});

  std::vector<WORD> languages;
  EnumResourceLanguagesW(
      module, L"EULA_DOC", MAKEINTRESOURCEW(11700),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{kItalian});

  // A named type: no raw-data resource stands in for it.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(11700), RT_RCDATA), nullptr);
}

TEST(AgreementDocument, SizeLinesAndTerminators) {
  const std::string bytes = DocumentBytes();
  ASSERT_EQ(bytes.size(), kDocumentBytes);
  EXPECT_EQ(bytes.find('\0'), std::string::npos) << "no NUL, terminating or other";
  EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << "no UTF-8 byte order mark";
  EXPECT_FALSE(bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) << "not UTF-16";

  // Every line, the last (empty) one included, ends in CR LF; no bare CR or LF.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
    } else if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
      lines.push_back(bytes.substr(start, i - 1 - start));
      start = i + 1;
    }
  }
  EXPECT_EQ(start, bytes.size()) << "text after the last line end";
  ASSERT_EQ(lines.size(), static_cast<size_t>(kDocumentLines));
  EXPECT_TRUE(lines.back().empty());
  EXPECT_TRUE(bytes.ends_with("\r\n\r\n"));
  EXPECT_FALSE(lines.front().empty()) << "starts with its title";
}

TEST(AgreementDocument, Windows1252ItalianText) {
  const std::string bytes = DocumentBytes();
  ASSERT_FALSE(bytes.empty());
  // Bytes that Windows-1252 leaves undefined, and control characters other
  // than the line ends, would show as garbage in the text view.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    EXPECT_TRUE(byte >= 0x20 || byte == '\r' || byte == '\n') << "control byte " << int{byte} << " at " << i;
    EXPECT_TRUE(byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
        << "byte " << int{byte} << " at " << i << " is undefined in Windows-1252";
  }
  // Accented letters as single Windows-1252 bytes, so the text is not UTF-8.
  EXPECT_EQ(
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), 0);
  const int wideLength = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  ASSERT_GT(wideLength, 0);
  std::wstring text(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), wideLength);
  ASSERT_EQ(text.size(), bytes.size()) << "one character per byte";
  for (const wchar_t* expected : {L"è", L"à", L"ù", L"Tarvel", L"Veltra 7720"}) {
    EXPECT_NE(text.find(expected), std::wstring::npos) << testing::PrintToString(std::wstring(expected));
  }
}

TEST(AgreementDocument, ModuleCarriesTheCommittedFileByteForByte) {
  // Wine maps the Unix root to drive Z:.
  const std::string path = std::string("Z:") + DEZARIZ_AGREEMENT_FILE;
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << "cannot open " << path;
  const std::string committed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(DocumentBytes() == committed) << "the module's document differs from " << path;
}

}  // namespace
}  // namespace dezariz::test
