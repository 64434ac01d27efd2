// Stand-ins for platform/runtime_calls.h, controlled through
// platform/hosted/runtime_stand_ins.h. Each answers as its Windows call does
// in the respects the module relies on, and notes misuse that Windows would
// punish.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "platform/hosted/runtime_stand_ins.h"
#include "platform/runtime_calls.h"

#ifndef DEZARIZ_HOSTED_RESOURCE_FILE
#error "the build names the compiled resource script in DEZARIZ_HOSTED_RESOURCE_FILE"
#endif

namespace dezariz {
namespace {

// Answers the module's runtime calls (strings, registry, heaps, locks, clock, files) from one
// in-memory Runtime, so that tests can set the scene and then see what was done. Each Windows call
// notes itself in the journal; wrong use goes to the misuse list, and the switches turn chosen
// calls into failures. Tests prepare the state through the hosted functions and start afresh with
// ResetRuntime. Registry keys, value names and files are stored under folded names, and setters
// and lookups must fold alike to meet. Nothing here takes a lock, so calls must not overlap
// between threads.
constexpr std::uint32_t kOpenExisting = 3;

// Keeps journal lines in printable ASCII: any character outside 0x20 to 0x7E becomes a question
// mark, one for each wchar_t.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

// The longest result is "0x", 16 digits and the terminator, 19 characters, so the buffer has room
// to spare. Zero gives "0x0".
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Makes comparison without case a plain map lookup. towlower follows the C locale in force, so how
// letters beyond ASCII fold can depend on it.
std::wstring Folded(std::wstring path) {
  for (wchar_t& c : path) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return path;
}

std::wstring KeyName(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return Folded(path);
}

struct RegistryValue {
  std::uint32_t type;
  std::vector<std::uint8_t> data;
};

// A maximum of 0 means the heap may grow without limit. The blocks map holds the size asked for at
// each address, and used is the sum of those sizes.
struct Heap {
  std::size_t maximum;
  std::size_t used = 0;
  std::map<const void*, std::size_t> blocks;
};

struct LockState {
  bool initialised = false;
  int depth = 0;
};

struct OpenFile {
  std::wstring path;  // folded
  std::uint32_t shareMode;
  std::size_t position = 0;
  bool held = false;  // by a test, not by the module
};

// The compiled resource script: every entry of the .res file, read once.
struct ResourceEntry {
  std::uint16_t type;  // ordinal types only; named ones are not looked up here
  std::uint16_t name;  // ordinal names only
  std::uint16_t language;
  std::vector<std::uint8_t> data;
};

// Returns the entries with ordinal type and name, in file order. When the file is absent or
// damaged it sets the error and returns nothing, dropping even the entries already read.
std::vector<ResourceEntry> ReadCompiledResources(const char* path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::string("compiled resources not found: ") + path;
    return {};
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copies the bytes out instead of casting the pointer, so the offset needs no alignment. The
  // value is taken in the host's byte order.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, &bytes[at], 2);
    return v;
  };
  std::vector<ResourceEntry> entries;
  std::size_t at = 0;
  // Each entry: data size, header size, type and name (an ordinal after 0xFFFF,
  // or a NUL-terminated UTF-16 name), then fixed fields that end with the
  // language 10 bytes before the header's end; data follows, padded to 4.
  while (at + 8 <= bytes.size()) {
    const std::uint32_t dataSize = u32(at);
    const std::uint32_t headerSize = u32(at + 4);
    // With at least 24 header bytes inside the file, the fixed offsets read below (up to byte 15,
    // and 10 before the header's end) stay within the data.
    if (headerSize < 24 || at + headerSize + dataSize > bytes.size()) {
      *error = "compiled resources are damaged";
      return {};
    }
    // For a header of 32 bytes, the usual size with two ordinals, the language is at offset 22.
    // Type and name stay 0 unless ordinals are found.
    ResourceEntry entry{0, 0, u16(at + headerSize - 10), {}};
    const bool ordinalType = u16(at + 8) == 0xFFFF;
    if (ordinalType) {
      entry.type = u16(at + 10);
      // The name's offset is fixed only behind an ordinal type, which takes 4 bytes; a type given
      // as text has a varying length.
      if (u16(at + 12) == 0xFFFF) entry.name = u16(at + 14);
    }
    entry.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + headerSize),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + headerSize + dataSize));
    // A name of 0 marks an entry whose name is text, and it also drops the empty entry that opens
    // a 32-bit .res file.
    if (ordinalType && entry.name != 0) entries.push_back(std::move(entry));
    // Rounds the data up to a multiple of 4, so 5 bytes take 8. If the last entry lacks its
    // padding, the offset passes the end and the loop stops.
    at += headerSize + ((dataSize + 3) & ~std::size_t{3});
  }
  return entries;
}

struct Runtime {
  platform::hosted::RuntimeSwitches switches;
  std::vector<std::string> journal;
  std::vector<std::string> misuse;
  std::wstring modulePath = platform::hosted::kDefaultModulePath;
  std::wstring tempPath = platform::hosted::kDefaultTempPath;
  platform::LocalTime localTime = platform::hosted::kDefaultLocalTime;
  std::map<std::wstring, std::map<std::wstring, RegistryValue>> registry;  // folded key, folded name
  std::map<std::uintptr_t, std::wstring> openKeys;
  // Starts above zero so that no handle is null. ResetRuntime leaves the counter running, so a key
  // or file handle kept from before a reset does not match one opened later.
  std::uintptr_t nextHandle = 0x1000;
  std::map<platform::HeapHandle, std::unique_ptr<Heap>> heaps;
  std::map<const platform::CriticalSection*, LockState> locks;
  std::map<std::wstring, std::string> files;  // folded path
  std::map<std::uintptr_t, OpenFile> openFiles;

  ~Runtime() { DropHeaps(); }
  // Blocks come from std::malloc and the map does not own them, so they must be freed before the
  // heap records go.
  void DropHeaps() {
    for (auto& [handle, heap] : heaps)
      for (auto& [block, size] : heap->blocks) std::free(const_cast<void*>(block));
    heaps.clear();
  }
  // Lets HeapDestroy journal whether any lock was held at that moment.
  bool AnyLockHeld() const {
    return std::any_of(locks.begin(), locks.end(), [](const auto& l) { return l.second.depth > 0; });
  }
  Heap* FindHeap(platform::HeapHandle handle) {
    auto it = heaps.find(handle);
    return it == heaps.end() ? nullptr : it->second.get();
  }
  platform::FileHandle Open(const std::wstring& path, std::uint32_t shareMode, bool mustExist, bool held) {
    const std::wstring folded = Folded(path);
    // A share mode of 0 on either side refuses the second open. Two opens with non-zero modes both
    // succeed, whatever those modes are.
    for (const auto& [id, file] : openFiles)
      if (file.path == folded && (file.shareMode == 0 || shareMode == 0)) return platform::kInvalidFileHandle;
    if (files.count(folded) == 0) {
      if (mustExist) return platform::kInvalidFileHandle;
      // The lookup alone creates the file, empty. A file that exists keeps its content.
      files[folded];
    }
    const std::uintptr_t id = nextHandle++;
    openFiles[id] = OpenFile{folded, shareMode, 0, held};
    return reinterpret_cast<platform::FileHandle>(id);
  }
  OpenFile* FindFile(platform::FileHandle handle) {
    auto it = openFiles.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == openFiles.end() ? nullptr : &it->second;
  }
};

// Built on first use, so it is ready even when a caller runs during static initialisation.
Runtime& State() {
  static Runtime runtime;
  return runtime;
}

// Parses the file once per process. The error string is declared first because the reader writes
// to it while the entries are being initialised.
const std::vector<ResourceEntry>& CompiledResources() {
  static std::string error;
  static const std::vector<ResourceEntry> entries = ReadCompiledResources(DEZARIZ_HOSTED_RESOURCE_FILE, &error);
  // Repeated at each call, since ResetRuntime empties the misuse list; that way every test that
  // needs the resources sees the error, not just the first.
  if (!error.empty()) State().misuse.push_back(error);
  return entries;
}

void Note(std::string call) { State().journal.push_back(std::move(call)); }
void Misused(std::string what) { State().misuse.push_back(std::move(what)); }

}  // namespace

namespace platform::hosted {

// Frees all heap blocks, so pointers from before are dead afterwards. Three things survive: the
// handle counter, the parsed resources and the C locale.
void ResetRuntime() {
  Runtime& s = State();
  s.DropHeaps();
  s.switches = RuntimeSwitches{};
  s.journal.clear();
  s.misuse.clear();
  s.modulePath = kDefaultModulePath;
  s.tempPath = kDefaultTempPath;
  s.localTime = kDefaultLocalTime;
  s.registry.clear();
  s.openKeys.clear();
  s.locks.clear();
  s.files.clear();
  s.openFiles.clear();
}

RuntimeSwitches& Switches() { return State().switches; }
std::vector<std::string>& Journal() { return State().journal; }
std::vector<std::string>& Misuse() { return State().misuse; }
void SetModulePath(const std::wstring& path) { State().modulePath = path; }
void SetTempPath(const std::wstring& path) { State().tempPath = path; }
void SetLocalTime(const platform::LocalTime& time) { State().localTime = time; }

void SetRegistryValue(const std::wstring& keyPath, const std::wstring& name, std::uint32_t type,
                      const std::vector<std::uint8_t>& data) {
  // Creates the key if needed and replaces a value of the same folded name.
  State().registry[KeyName(keyPath)][Folded(name)] = RegistryValue{type, data};
}

// Removes the value but leaves its key, so RegOpenKeyW still succeeds and the query then answers
// kErrorFileNotFound. An unknown key is left uncreated.
void RemoveRegistryValue(const std::wstring& keyPath, const std::wstring& name) {
  auto key = State().registry.find(KeyName(keyPath));
  if (key != State().registry.end()) key->second.erase(Folded(name));
}

std::size_t OpenRegistryKeys() { return State().openKeys.size(); }

// Tells a file that does not exist (no value) from one that was created but not written to (an
// empty string).
std::optional<std::string> FileContent(const std::wstring& path) {
  auto it = State().files.find(Folded(path));
  if (it == State().files.end()) return std::nullopt;
  return it->second;
}

void SetFileContent(const std::wstring& path, const std::string& content) { State().files[Folded(path)] = content; }

void RemoveFile(const std::wstring& path) { State().files.erase(Folded(path)); }

std::size_t OpenFiles() {
  const auto& open = State().openFiles;
  return static_cast<std::size_t>(
      std::count_if(open.begin(), open.end(), [](const auto& f) { return !f.second.held; }));
}

// Creates the file, empty, if it does not exist. Because it asks for no sharing, it fails against
// any handle already open on that path, and the failure is noted as misuse.
HeldFile::HeldFile(const std::wstring& path)
    : handle(State().Open(path, /*shareMode=*/0, /*mustExist=*/false, /*held=*/true)) {
  if (handle == platform::kInvalidFileHandle) Misused("HeldFile: the file is open already");
}

// After a ResetRuntime the handle is already gone, and the erase does nothing.
HeldFile::~HeldFile() { State().openFiles.erase(reinterpret_cast<std::uintptr_t>(handle)); }

bool HeapExists(platform::HeapHandle heap) { return State().FindHeap(heap) != nullptr; }

// The address must be the one HeapAlloc returned; a pointer into the middle of a block does not
// count.
bool IsLiveBlock(platform::HeapHandle heap, const void* block) {
  const Heap* h = State().FindHeap(heap);
  return h != nullptr && h->blocks.count(block) != 0;
}

// Gives 0 for a heap that does not exist as well as for an empty one; HeapExists tells them apart.
std::size_t LiveBlocks(platform::HeapHandle heap) {
  const Heap* h = State().FindHeap(heap);
  return h == nullptr ? 0 : h->blocks.size();
}

// Looks up with find so that asking about an unknown lock does not create a record for it.
bool LockInitialised(const platform::CriticalSection* lock) {
  auto it = State().locks.find(lock);
  return it != State().locks.end() && it->second.initialised;
}

}  // namespace platform::hosted

namespace platform {

// Returns the number of units copied, without the terminator. Where it returns 0 the buffer has
// not been written.
int LoadStringW(ModuleHandle module, std::uint32_t id, wchar_t* buffer, int bufferSize) {
  Note("LoadStringW(" + std::to_string(id) + ")");
  if (bufferSize <= 0) {
    Misused("LoadStringW without room: Windows would hand back a pointer instead");
    return 0;
  }
  if (module != hosted::kThisModule || State().switches.failLoadString) return 0;
  // A string table block holds 16 strings, each a length and that many UTF-16
  // units. The module's strings are all under one language, so the first
  // block found is the one Windows would pick.
  constexpr std::uint16_t kStringTable = 6;
  for (const ResourceEntry& entry : CompiledResources()) {
    // Blocks are numbered from 1 and the low four bits pick the slot: string 1 is slot 1 of block
    // 1, string 17 is slot 1 of block 2.
    if (entry.type != kStringTable || entry.name != (id >> 4) + 1) continue;
    std::size_t at = 0;
    // The slots vary in length, so the wanted one is reached by stepping over those before it. The
    // size check ends the walk if the block is cut short.
    for (std::uint32_t index = 0; index < 16 && at + 2 <= entry.data.size(); ++index) {
      std::uint16_t length;
      std::memcpy(&length, &entry.data[at], 2);
      at += 2;
      if (index == (id & 15)) {
        // A length of 0 marks an unused slot, which is answered like a missing string.
        if (length == 0 || at + 2u * length > entry.data.size()) return 0;
        // One place is kept for the terminator: a string of 20 units in a buffer of 8 is cut to 7.
        const int copied = std::min<int>(length, bufferSize - 1);
        for (int i = 0; i < copied; ++i) {
          std::uint16_t unit;
          std::memcpy(&unit, &entry.data[at + 2 * static_cast<std::size_t>(i)], 2);
          // Widens unit by unit because wchar_t may be larger than 16 bits on the host; copying
          // the string as one run of bytes would then garble it.
          buffer[i] = static_cast<wchar_t>(unit);
        }
        buffer[copied] = L'\0';
        return copied;
      }
      at += 2u * length;
    }
  }
  return 0;
}

std::uint32_t GetModuleFileNameW(ModuleHandle module, wchar_t* buffer, std::uint32_t bufferSize) {
  Note("GetModuleFileNameW(" + std::to_string(bufferSize) + ")");
  if (module != hosted::kThisModule || State().switches.failModuleFileName || bufferSize == 0) return 0;
  const std::wstring& path = State().modulePath;
  // As since Windows Vista: a path that does not fit is cut, terminated, and answered with the room.
  const std::size_t copied = std::min<std::size_t>(path.size(), bufferSize - 1);
  std::copy_n(path.begin(), copied, buffer);
  buffer[copied] = L'\0';
  // A result equal to the room means the path was cut. For a path of 10 units, room for 11 gives
  // 10 and the whole path, while room for 10 also gives 10 but only 9 units were copied.
  return path.size() < bufferSize ? static_cast<std::uint32_t>(path.size()) : bufferSize;
}

long RegOpenKeyW(RegKey root, const wchar_t* path, RegKey* key) {
  Note("RegOpenKeyW(" + std::string(root == kHkeyLocalMachine ? "HKLM" : "?") + ", " + Narrow(path) + ")");
  *key = nullptr;
  Runtime& s = State();
  if (root != kHkeyLocalMachine) return kErrorInvalidHandle;
  const std::wstring name = KeyName(path);
  // A key exists once a value has been set under exactly that path; setting one under a\b does not
  // make a openable.
  if (s.registry.count(name) == 0) return kErrorFileNotFound;
  const std::uintptr_t id = s.nextHandle++;
  s.openKeys[id] = name;
  *key = reinterpret_cast<RegKey>(id);
  return kErrorSuccess;
}

// The caller passes the buffer's size in bytes through size and gets the stored size back, whether
// or not the data fitted. The size is read for the journal first, so it must not be null.
long RegQueryValueExW(RegKey key, const wchar_t* valueName, std::uint32_t* type, void* data, std::uint32_t* size) {
  Note("RegQueryValueExW(" + Narrow(valueName) + ", " + std::to_string(*size) + ")");
  Runtime& s = State();
  auto open = s.openKeys.find(reinterpret_cast<std::uintptr_t>(key));
  if (open == s.openKeys.end()) {
    Misused("RegQueryValueExW on a key that is not open");
    return kErrorInvalidHandle;
  }
  // The key is still in the registry here: keys leave it only in ResetRuntime, which closes the
  // open ones too.
  const auto& values = s.registry[open->second];
  auto value = values.find(Folded(valueName));
  if (value == values.end()) return kErrorFileNotFound;
  *type = value->second.type;
  const std::vector<std::uint8_t>& stored = value->second.data;
  // Must be worked out before the size is overwritten. A value of 12 bytes asked for with room for
  // 8 gives kErrorMoreData, a size of 12 and the type.
  const bool fits = stored.size() <= *size;
  *size = static_cast<std::uint32_t>(stored.size());
  if (!fits) return kErrorMoreData;  // the buffer is left alone
  if (!stored.empty()) std::memcpy(data, stored.data(), stored.size());
  return kErrorSuccess;
}

long RegCloseKey(RegKey key) {
  Note("RegCloseKey");
  // The erase both closes the key and tells whether it was open, so a second close is noted as
  // misuse.
  if (State().openKeys.erase(reinterpret_cast<std::uintptr_t>(key)) == 0) {
    Misused("RegCloseKey on a key that is not open");
    return kErrorInvalidHandle;
  }
  return kErrorSuccess;
}

HeapHandle HeapCreate(std::uint32_t options, std::size_t initialSize, std::size_t maximumSize) {
  Note("HeapCreate(" + Hex(options) + ", " + Hex(initialSize) + ", " + Hex(maximumSize) + ")");
  if (State().switches.failHeapCreate) return nullptr;
  auto heap = std::make_unique<Heap>();
  heap->maximum = maximumSize;
  // Taken before the move empties the pointer. The record does not move in memory afterwards, so
  // its address can serve as the handle.
  HeapHandle handle = heap.get();
  State().heaps[handle] = std::move(heap);
  return handle;
}

bool HeapDestroy(HeapHandle heap) {
  Runtime& s = State();
  // The lock state goes into the journal so that a test can check the order of destroying the heap
  // and leaving the lock.
  Note(std::string("HeapDestroy") + (s.AnyLockHeld() ? " (lock held)" : " (no lock held)"));
  auto it = s.heaps.find(heap);
  if (it == s.heaps.end()) {
    Misused("HeapDestroy of a heap that does not exist");
    return false;
  }
  // Blocks still allocated go with the heap, as on Windows, and are not counted as misuse.
  for (auto& [block, size] : it->second->blocks) std::free(const_cast<void*>(block));
  s.heaps.erase(it);
  return true;
}

// The flags are journaled and otherwise ignored, so the content of a new block is indeterminate.
void* HeapAlloc(HeapHandle heap, std::uint32_t flags, std::size_t size) {
  Note("HeapAlloc(" + Hex(flags) + ", " + Hex(size) + ")");
  Heap* h = State().FindHeap(heap);
  if (h == nullptr) {
    Misused("HeapAlloc from a heap that does not exist");
    return nullptr;
  }
  // Subtracting from the maximum avoids a sum that could overflow. With a maximum of 0x100 and
  // 0xC0 used, 0x40 still fits and 0x41 is refused.
  if (h->maximum != 0 && size > h->maximum - std::min(h->used, h->maximum)) return nullptr;  // a fixed heap is full
  // A request for 0 bytes still gets one, so that success gives a non-null address of its own. The
  // size recorded stays 0.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  h->blocks[block] = size;
  h->used += size;
  return block;
}

bool HeapFree(HeapHandle heap, std::uint32_t flags, void* block) {
  Note("HeapFree(" + Hex(flags) + ")");
  Heap* h = State().FindHeap(heap);
  // Without a heap there is no map to search, so an empty iterator stands in; the test below
  // checks the heap first and does not compare it. A null block ends as misuse, since HeapAlloc
  // does not record one.
  auto it = h == nullptr ? decltype(h->blocks)::iterator{} : h->blocks.find(block);
  if (h == nullptr || it == h->blocks.end()) {
    Misused("HeapFree of a block that is not in that heap");
    return false;
  }
  h->used -= it->second;
  h->blocks.erase(it);
  std::free(block);
  return true;
}

void InitializeCriticalSection(CriticalSection* lock) {
  Note("InitializeCriticalSection");
  // The record is kept by address; the caller's object is neither read nor written.
  LockState& state = State().locks[lock];
  if (state.initialised) Misused("InitializeCriticalSection on a lock in use");
  state = LockState{true, 0};
}

// Counts entries and does not block, so entering again before leaving just makes the depth 2, and
// two leaves are needed.
void EnterCriticalSection(CriticalSection* lock) {
  Note("EnterCriticalSection");
  LockState& state = State().locks[lock];
  if (!state.initialised) Misused("EnterCriticalSection on a lock that is not initialised");
  ++state.depth;
}

void LeaveCriticalSection(CriticalSection* lock) {
  Note("LeaveCriticalSection");
  LockState& state = State().locks[lock];
  // Keeps the depth from going below zero when there are more leaves than enters.
  if (!state.initialised || state.depth == 0)
    Misused("LeaveCriticalSection on a lock that is not held");
  else
    --state.depth;
}

void DeleteCriticalSection(CriticalSection* lock) {
  Note("DeleteCriticalSection");
  LockState& state = State().locks[lock];
  if (!state.initialised) Misused("DeleteCriticalSection on a lock that is not initialised");
  if (state.depth != 0) Misused("DeleteCriticalSection on a lock that is held");
  // Clears the record instead of removing it; the same address can be initialised again without
  // being noted as misuse.
  state = LockState{};
}

const char* setlocale(int category, const char* locale) {
  Note("setlocale(" + std::string(category == LC_CTYPE ? "LC_CTYPE" : std::to_string(category)) + ", " +
       (locale == nullptr ? std::string("null") : "\"" + std::string(locale) + "\"") + ")");
  // Goes to the real C library, so the locale changes for the whole process and stays changed
  // after ResetRuntime.
  return std::setlocale(category, locale);
}

void GetLocalTime(LocalTime* time) {
  Note("GetLocalTime");
  *time = State().localTime;
}

std::uint32_t GetTempPathW(std::uint32_t bufferSize, wchar_t* buffer) {
  Note("GetTempPathW(" + std::to_string(bufferSize) + ")");
  if (State().switches.failTempPath) return 0;
  const std::wstring& path = State().tempPath;
  // Too little room: the answer is the room needed, terminator included.
  if (path.size() + 1 > bufferSize) return static_cast<std::uint32_t>(path.size() + 1);
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = L'\0';
  // Success leaves the terminator out of the count. For a path of 20 units, room for 20 gives 21
  // and room for 21 gives 20, so a result above the room means that nothing was copied.
  return static_cast<std::uint32_t>(path.size());
}

FileHandle CreateFileW(const wchar_t* path, std::uint32_t access, std::uint32_t shareMode, void* security,
                       std::uint32_t disposition, std::uint32_t attributes, FileHandle templateFile) {
  Note("CreateFileW(" + Narrow(path) + ", " + Hex(access) + ", " + Hex(shareMode) + ", " +
       (security == nullptr ? "null" : "security") + ", " +
       (disposition == kOpenAlways ? "OPEN_ALWAYS" : Hex(disposition)) + ", " + Hex(attributes) + ", " +
       (templateFile == nullptr ? "null" : "template") + ")");
  // Checked before the failure switch, so an unsupported disposition is noted even in a test that
  // makes opening fail.
  if (disposition != kOpenAlways && disposition != kOpenExisting) {
    Misused("CreateFileW with a disposition the stand-in does not know");
    return kInvalidFileHandle;
  }
  if (State().switches.failCreateFile) return kInvalidFileHandle;
  // Access, attributes and the other arguments are not enforced; a test sees them in the journal.
  return State().Open(path, shareMode, disposition == kOpenExisting, /*held=*/false);
}

std::uint32_t SetFilePointer(FileHandle file, long distance, long* distanceHigh, std::uint32_t method) {
  Note("SetFilePointer(" + std::to_string(distance) + ", " + (method == kFileEnd ? "FILE_END" : Hex(method)) + ")");
  OpenFile* open = State().FindFile(file);
  if (open == nullptr || method != kFileEnd || distance != 0 || distanceHigh != nullptr) {
    Misused("SetFilePointer other than to the end of an open file");
    return 0xFFFFFFFF;
  }
  // The end is fixed at the time of the call; if the file grows through another handle, this
  // position does not follow.
  open->position = State().files[open->path].size();
  return static_cast<std::uint32_t>(open->position);
}

bool WriteFile(FileHandle file, const void* data, std::uint32_t size, std::uint32_t* written) {
  Note("WriteFile(" + std::to_string(size) + ")");
  *written = 0;
  OpenFile* open = State().FindFile(file);
  if (open == nullptr) {
    Misused("WriteFile on a file that is not open");
    return false;
  }
  if (State().switches.failWriteFile) return false;
  std::string& content = State().files[open->path];
  // Grows the content only when the write passes its end. With 10 bytes stored, writing 5 at
  // position 10 makes 15, while writing 5 at position 0, where a new handle starts, replaces the
  // first 5 and leaves 10.
  if (content.size() < open->position + size) content.resize(open->position + size);
  if (size != 0) std::memcpy(&content[open->position], data, size);
  // Moves on so that the next write through this handle follows directly.
  open->position += size;
  *written = size;
  return true;
}

bool CloseHandle(FileHandle file) {
  Note("CloseHandle");
  // Looks among files only. A registry handle has a number of its own from the shared counter, so
  // closing one here is noted as misuse.
  if (State().openFiles.erase(reinterpret_cast<std::uintptr_t>(file)) == 0) {
    Misused("CloseHandle of a handle that is not open");
    return false;
  }
  return true;
}

}  // namespace platform
}  // namespace dezariz
