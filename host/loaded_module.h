// The module as the host holds it: a library handle and its one export.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace host {

using OupmFunctionPtr = std::intptr_t (*)(std::int32_t request, std::uint32_t modelId,
                                          std::intptr_t in, void* out);

class LoadedModule {
 public:
  LoadedModule() = default;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  ~LoadedModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Loads the module and finds OupmFunction by name; on failure says why.
  bool Load(const std::wstring& path, std::string* error);

  HMODULE handle() const { return module_; }
  const std::wstring& path() const { return path_; }
  std::intptr_t Call(std::int32_t request, std::uint32_t model, std::intptr_t in, void* out) const {
    return entry_(request, model, in, out);
  }

 private:
  std::wstring path_;
  HMODULE module_ = nullptr;
  OupmFunctionPtr entry_ = nullptr;
};

// The path of dezariz.dll beside the host program.
std::wstring DefaultModulePath();
// UTF-8 for what the host prints; the ANSI code page for what it hands the module.
std::string Narrow(const std::wstring& text, unsigned codePage = CP_UTF8);

}  // namespace host
