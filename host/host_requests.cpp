/*
 * Fills request structures, calls the module and turns its raw answers into strings, JSON and
 * explanations. AutoConfigure comes first: the outcome it returns feeds OptionOf, ResultJson and
 * NoOptionsReason, which falls back on DiagnoseOptionLibrary when nothing simpler explains an
 * empty result. The picture functions are independent of that path and share only the module. Text
 * stays in the module's code page until it is shown.
 */
#include "host/host_requests.h"

#include <windows.h>

#include <cstring>

#include "host/command.h"
#include "host/multi_sz.h"
#include "host/text.h"

namespace host {

// The first pair with the keyword wins. PairCount turns an out-of-range count into 0, so the loop
// stays within the array.
const char* AutoConfigOutcome::OptionOf(const char* keyword) const {
  for (int i = 0; i < PairCount(); ++i)
    if (std::strcmp(pairs[i].keyword, keyword) == 0) return pairs[i].option;
  return nullptr;
}

Json AutoConfigOutcome::ResultJson() const {
  Json list = Json::array();
  for (int i = 0; i < PairCount(); ++i)
    list.push_back({{"keyword", FromModule(pairs[i].keyword)}, {"option", FromModule(pairs[i].option)}});
  // The module fills the two texts within their fields; a host never reads past them.
  const std::string address(result.networkAddress, strnlen(result.networkAddress, sizeof result.networkAddress));
  // The copy gains a terminator even when the module filled the whole field, so c_str() below is
  // sound.
  const std::string community(result.communityName, strnlen(result.communityName, sizeof result.communityName));
  // The count is reported raw, so it can read -1 beside an empty pairs list.
  return {{"pair_count", result.pairCount},
          {"pairs", list},
          {"network_address", ModuleText(address.c_str())},
          {"community_name", ModuleText(community.c_str())},
          {"snmp_version", result.snmpVersion}};
}

AutoConfigOutcome AutoConfigure(const LoadedModule& module, std::uint32_t model, const std::string& library,
                                void* hostContext, void* printer) {
  AutoConfigOutcome out;
  out.info.size = sizeof out.info;
  module.Call(OUPM_REQ_OPTION_LIBRARY_INFO, model, std::intptr_t{0}, &out.info);

  // The host finds the library's full path itself and hands that over.
  char fullPath[MAX_PATH * 2] = {};
  // The call returns the length on success, 0 on failure, and the needed size when the buffer is
  // too small. With 520 bytes, a result of 520 or more means nothing usable was written, so the
  // name is kept as given.
  const DWORD n = GetFullPathNameA(library.c_str(), sizeof fullPath, fullPath, nullptr);
  out.libraryPath = (n > 0 && n < sizeof fullPath) ? fullPath : library;

  OupmAutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = out.libraryPath.c_str();
  request.hostContext = hostContext;
  // If the module never writes a count, -1 survives and PairCount reads it as 0.
  out.result.pairCount = -1;
  out.result.pairs = out.pairs;
  out.result.printerHandle = printer;
  module.Call(OUPM_REQ_AUTO_CONFIGURE, model, &request, &out.result);
  // Point back at our own array, whatever the module left in the field.
  out.result.pairs = out.pairs;
  return out;
}

// Checks run from file to load to exports to a trial query, and the first failure becomes the
// answer.
std::string DiagnoseOptionLibrary(const std::string& libraryPath, void* hostContext) {
  // The option library's own interface: each export answers 0 or a failure code.
  using IntegerQuery = std::int32_t (*)(void* context, const char* name, std::uint32_t index, void* destination);
  const std::string shown = FromModule(libraryPath.c_str());
  if (GetFileAttributesA(libraryPath.c_str()) == INVALID_FILE_ATTRIBUTES)
    return "option library " + shown + " not found: " + WindowsError(GetLastError());
  // This flag makes Windows look for the library's own dependencies in its folder first, which
  // requires a full path.
  HMODULE library = LoadLibraryExA(libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr)
    return "option library " + shown + " cannot be loaded: " + WindowsError(GetLastError(), shown);
  std::string why;
  for (const char* name : {"KTZADC_GetValueBoolean", "KTZADC_GetValueInteger", "KTZADC_GetValueString"})
    if (why.empty() && GetProcAddress(library, name) == nullptr)
      why = "option library " + shown + " has no export " + name;
  if (why.empty()) {
    auto query =
        reinterpret_cast<IntegerQuery>(reinterpret_cast<void*>(GetProcAddress(library, "KTZADC_GetValueInteger")));
    std::int32_t value = 0;
    // Only the return code matters here; the value merely gives the call somewhere to write.
    const std::int32_t code = query(hostContext, "MemorySizeInMByte", 0, &value);
    if (code != 0)
      why = "option library " + shown + ": KTZADC_GetValueInteger(MemorySizeInMByte) failed with code " +
            std::to_string(code);
  }
  // Must follow the last use of query, whose code lives in the library.
  FreeLibrary(library);
  return why;
}

// The order matters: each test assumes the earlier ones did not apply, and only the last loads the
// library.
std::string NoOptionsReason(const AutoConfigOutcome& outcome, std::uint32_t model, const std::string& printer,
                            void* hostContext) {
  if (outcome.PairCount() != 0) return {};
  if (outcome.info.libraryFileName == nullptr)
    return "model " + std::to_string(model) + " has no option library (request 1002 names none)";
  if (!printer.empty()) return "printer \"" + printer + "\" holds no option values";
  const std::string why = DiagnoseOptionLibrary(outcome.libraryPath, hostContext);
  return why.empty() ? "the option library reported no options" : why;
}

// The copied flag tells a refused request from an empty list, since both return no keywords.
std::vector<std::string> PictureKeywords(const LoadedModule& module, std::uint32_t model, bool* copied) {
  char list[OUPM_MULTISZ_CAPACITY] = {};
  const std::uint32_t capacity = sizeof list;
  const bool listCopied = module.Call(OUPM_REQ_PICTURE_FEATURES, model, &capacity, list) != 0;
  std::vector<std::string> keywords;
  for (const char* s = list; listCopied && *s != '\0'; s += std::strlen(s) + 1) keywords.push_back(s);
  if (copied != nullptr) *copied = listCopied;
  return keywords;
}

PictureChoice ChoosePicture(const LoadedModule& module, std::uint32_t model, const std::vector<std::string>& settings) {
  PictureChoice choice;
  choice.keywords = PictureKeywords(module, model, &choice.listCopied);

  // Kept in a local so the buffer outlives the call. Empty settings still give one NUL, never a
  // null pointer.
  const std::vector<char> multiSz = WordsToMultiSz(settings);
  choice.returned = module.Call(OUPM_REQ_PICTURE_ID, model, multiSz.data(), &choice.bitmap);
  return choice;
}

}  // namespace host
