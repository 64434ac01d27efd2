// The module as a host holds it: loaded by path, its one export found by
// name, freed when the owner goes. Windows only; the hosted flavour links the
// export in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "dezariz/oupm.h"

namespace dezariz::client {

class LoadedModule {
 public:
  LoadedModule() = default;
  ~LoadedModule() { Free(); }
  LoadedModule(LoadedModule&& other) noexcept { *this = static_cast<LoadedModule&&>(other); }
  LoadedModule& operator=(LoadedModule&& other) noexcept;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Loads the library and finds the export. On failure the owner holds
  // nothing and error() says why: the loader's code, or ERROR_PROC_NOT_FOUND
  // with exportMissing() when the library loaded but lacks the export.
  bool Load(const std::wstring& path);
  // Frees the library, keeping the caller's last error intact.
  void Free();

  bool loaded() const { return entryPoint != nullptr; }
  HMODULE handle() const { return library; }
  OupmFunctionPtr entry() const { return entryPoint; }
  const std::wstring& path() const { return libraryPath; }
  DWORD error() const { return lastError; }
  bool exportMissing() const { return missingExport; }

  std::intptr_t Call(std::int32_t request, std::uint32_t model, std::intptr_t in, void* out) const {
    return entryPoint(request, model, in, out);
  }
  std::intptr_t Call(std::int32_t request, std::uint32_t model, const void* in, void* out) const {
    return entryPoint(request, model, reinterpret_cast<std::intptr_t>(in), out);
  }

 private:
  std::wstring libraryPath;
  HMODULE library = nullptr;
  OupmFunctionPtr entryPoint = nullptr;
  DWORD lastError = ERROR_SUCCESS;
  bool missingExport = false;
};

// The full path of fileName in the running program's folder.
std::wstring BesideProgram(const wchar_t* fileName);

// The system's text for a Windows error code, in UTF-8, without the line
// break FormatMessage ends it with; "unknown error" when it has none. The
// text's inserts (%1 to %9, as in "Bad EXE format for %1") are filled with
// `insert`, the thing the failed call was about.
std::string SystemMessage(DWORD code, const std::string& insert = "the file");

}  // namespace dezariz::client
