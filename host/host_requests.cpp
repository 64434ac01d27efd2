#include "host/host_requests.h"

#include <windows.h>

#include <cstring>

#include "host/multi_sz.h"

namespace host {

std::string Ansi(const std::wstring& text) { return Narrow(text, CP_ACP); }

const char* AutoConfigOutcome::OptionOf(const char* keyword) const {
  for (int i = 0; i < PairCount(); ++i)
    if (std::strcmp(pairs[i].keyword, keyword) == 0) return pairs[i].option;
  return nullptr;
}

AutoConfigOutcome AutoConfigure(const LoadedModule& module, std::uint32_t model, const std::string& library,
                                void* hostContext, void* printer) {
  AutoConfigOutcome out;
  out.info.size = sizeof out.info;
  module.Call(1002, model, 0, &out.info);

  // The host finds the library's full path itself and hands that over.
  char fullPath[MAX_PATH * 2] = {};
  const DWORD n = GetFullPathNameA(library.c_str(), sizeof fullPath, fullPath, nullptr);
  out.libraryPath = (n > 0 && n < sizeof fullPath) ? fullPath : library;

  dezariz::AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = out.libraryPath.c_str();
  request.hostContext = hostContext;
  out.result.pairCount = -1;
  out.result.pairs = out.pairs;
  out.result.printerHandle = printer;
  module.Call(1003, model, reinterpret_cast<std::intptr_t>(&request), &out.result);
  out.result.pairs = out.pairs;
  return out;
}

std::vector<std::string> PictureKeywords(const LoadedModule& module, std::uint32_t model, bool* copied) {
  char list[3072] = {};
  const std::uint32_t capacity = sizeof list;
  const bool listCopied = module.Call(1006, model, reinterpret_cast<std::intptr_t>(&capacity), list) != 0;
  std::vector<std::string> keywords;
  for (const char* s = list; listCopied && *s != '\0'; s += std::strlen(s) + 1) keywords.push_back(s);
  if (copied != nullptr) *copied = listCopied;
  return keywords;
}

PictureChoice ChoosePicture(const LoadedModule& module, std::uint32_t model,
                            const std::vector<std::string>& settings) {
  PictureChoice choice;
  choice.keywords = PictureKeywords(module, model, &choice.listCopied);

  const std::vector<char> multiSz = WordsToMultiSz(settings);
  choice.returned = module.Call(1007, model, reinterpret_cast<std::intptr_t>(multiSz.data()), &choice.bitmap);
  return choice;
}

}  // namespace host
