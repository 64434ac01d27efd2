// An option query library for the hosted loader stand-in: its three exports
// answer from a table that the test fills, and note what they were asked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dezariz::test {

struct FakeAnswer {
  std::int32_t result = 0;
  std::int64_t number = 0;  // booleans and integers
  std::string text;         // strings
};

struct FakeOptionLibrary {
  std::map<std::string, FakeAnswer> answers;  // a name without an answer fails with 2
  std::vector<std::string> asked;             // value names, in order
  std::vector<std::uint32_t> indexes;
  std::vector<void*> contexts;

  void Number(const std::string& name, std::int64_t value) { answers[name] = {0, value, ""}; }
  void Text(const std::string& name, const std::string& value) { answers[name] = {0, 0, value}; }
  void Fail(const std::string& name, std::int32_t result) { answers[name] = {result, 0, ""}; }
};

FakeOptionLibrary& FakeLibrary();

// Forgets earlier answers and makes `path` load the fake, with or without the
// string export.
void InstallFakeOptionLibrary(const std::string& path, bool withStringExport = true);

}  // namespace dezariz::test
