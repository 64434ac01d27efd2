/*
 * Stands in for an option library with three exports that look a value name up in one process-wide
 * table. Ask does their shared work: it logs name, index and context before the lookup, so failed
 * queries are logged too. An export writes its destination only when the result is 0. Installing
 * replaces table and logs, so a test installs first, then fills in answers, then runs the module.
 */
#include "tests/autoconfig/fake_option_library.h"

#include <cstring>

#include "platform/hosted/loader_fakes.h"

namespace dezariz::test {
namespace {

const FakeAnswer* Ask(void* context, const char* name, std::uint32_t index) {
  FakeOptionLibrary& fake = FakeLibrary();
  fake.asked.push_back(name);
  fake.indexes.push_back(index);
  fake.contexts.push_back(context);
  const auto found = fake.answers.find(name);
  // Static, because the caller reads the answer through this pointer after Ask has returned.
  static const FakeAnswer missing{2, 0, ""};
  return found != fake.answers.end() ? &found->second : &missing;
}

// Each export has the type the module calls it through; the destination's
// own type is taken inside.
std::int32_t GetBoolean(void* context, const char* name, std::uint32_t index, void* value) {
  const FakeAnswer* a = Ask(context, name, index);
  if (a->result == 0) *static_cast<std::uint16_t*>(value) = static_cast<std::uint16_t>(a->number);
  return a->result;
}

std::int32_t GetInteger(void* context, const char* name, std::uint32_t index, void* value) {
  const FakeAnswer* a = Ask(context, name, index);
  if (a->result == 0) *static_cast<std::int32_t*>(value) = static_cast<std::int32_t>(a->number);
  return a->result;
}

std::int32_t GetString(void* context, const char* name, std::uint32_t index, void* value) {
  const FakeAnswer* a = Ask(context, name, index);
  // The extra byte is the terminator: "public" copies 7 bytes, and the destination must have room
  // for them.
  if (a->result == 0) std::memcpy(value, a->text.c_str(), a->text.size() + 1);
  return a->result;
}

}  // namespace

FakeOptionLibrary& FakeLibrary() {
  static FakeOptionLibrary fake;
  return fake;
}

void InstallFakeOptionLibrary(const std::string& path, bool withStringExport) {
  using platform::hosted::AsExport;
  FakeLibrary() = FakeOptionLibrary{};
  std::vector<platform::hosted::FakeExport> exports = {
      {"KTZADC_GetValueBoolean", AsExport(&GetBoolean)},
      {"KTZADC_GetValueInteger", AsExport(&GetInteger)},
  };
  if (withStringExport) exports.push_back({"KTZADC_GetValueString", AsExport(&GetString)});
  platform::hosted::AddFakeLibrary(path, std::move(exports));
}

}  // namespace dezariz::test
