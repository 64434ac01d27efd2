// libFuzzer target: arbitrary bytes become a sequence of up to 64 calls of
// OupmFunction, with random request codes, model ids and `in` contents, and
// an option library and a printer whose answers come from the input too
// (over-long texts, bytes past the destination, failures, silent successes).
// Every `in` and `out` lies in a block of exactly its width between poisoned
// guard bytes. Each answer is checked: a request outside the table writes
// nothing; the others write exactly their width, the same bytes whatever the
// buffer held before; requests 1002, 1006 and 1007 are compared with their
// rules, and request 1003 with a plain model of the latch, both option sources,
// the cut texts and the SNMP fields. Any difference aborts.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "autoconfig/host_records.h"
#include "autoconfig/option_library_binding.h"
#include "autoconfig/option_library_scratch.h"
#include "client/request_shapes.h"
#include "dezariz/oupm.h"
#include "platform/hosted/loader_fakes.h"
#include "platform/hosted/runtime_stand_ins.h"
#include "platform/hosted/spooler_fakes.h"
#include "resources/image_ids.h"
#include "tests/support/fuzz_check.h"

namespace {

using dezariz::AutoConfigRequest;
using dezariz::AutoConfigResult;
using dezariz::OptionLibraryInfo;
using dezariz::OptionPair;
namespace fakes = dezariz::platform::hosted;
namespace client = dezariz::client;

constexpr std::size_t kGuard = 16;
constexpr std::uint8_t kGuardByte = 0xA5;
constexpr std::size_t kRoom = dezariz::OptionLibraryScratch::kAnswerRoom;

// `width` bytes between guard bytes that the sanitizer watches, so that any
// read or write outside them stops at once; the guards are checked again too.
class Guarded {
 public:
  explicit Guarded(std::size_t width) : innerWidth(width), block(new std::uint8_t[kGuard + width + kGuard]) {
    std::memset(block, kGuardByte, kGuard + width + kGuard);
    ASAN_POISON_MEMORY_REGION(block, kGuard);
    ASAN_POISON_MEMORY_REGION(block + kGuard + width, kGuard);
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  ~Guarded() {
    ASAN_UNPOISON_MEMORY_REGION(block, kGuard + innerWidth + kGuard);
    for (std::size_t i = 0; i < kGuard; ++i)
      CHECK(block[i] == kGuardByte && block[kGuard + innerWidth + i] == kGuardByte);
    delete[] block;
  }
  std::uint8_t* data() { return block + kGuard; }
  std::size_t width() const { return innerWidth; }
  std::vector<std::uint8_t> Bytes() const { return {block + kGuard, block + kGuard + innerWidth}; }

 private:
  std::size_t innerWidth;
  std::uint8_t* block;
};

Guarded* GuardedText(const std::string& text) {  // with its terminator
  auto* g = new Guarded(text.size() + 1);
  std::memcpy(g->data(), text.c_str(), text.size() + 1);
  return g;
}

// --- The option library, answering from the input -------------------------------------------

struct Answer {
  std::int32_t result = 2;          // no answer: missing
  std::vector<std::uint8_t> bytes;  // what a successful or failing call writes, from the destination on
};

const char* const kValueNames[] = {"_KTZADC_NetworkAddress",
                                   "_KTZADC_CommunityName",
                                   "_KTZADC_SNMPVersion",
                                   "DuplexModule",
                                   "NumberOfInputTray",
                                   "MemorySizeInMByte",
                                   "HardDisk",
                                   "RamDisk"};

struct Library {
  const char* path;
  bool stringExport;
};
const Library kLibraries[] = {
    {"C:\\Drivers\\Veltra\\qdpscssx.dll", true},
    {"C:\\Other\\qdpscssx.dll", true},
    {"C:\\NoString\\qdpscssx.dll", false},
};

std::map<std::string, Answer> answers;
std::uint64_t exportCalls = 0, libraryCalls = 0, overlongAnswers = 0;

std::int32_t Respond(const char* name, void* destination) {
  ++libraryCalls;
  // The module hands over its scratch room, never its own frames or the host's record.
  CHECK(destination == dezariz::ProcessOptionLibraryScratch().Room());
  const Answer& a = answers[name];
  CHECK(a.bytes.size() <= kRoom);  // more would fault here, in the library: the guard page's job
  if (!a.bytes.empty()) std::memcpy(destination, a.bytes.data(), a.bytes.size());
  if (a.bytes.size() > 42) ++overlongAnswers;  // wider than any destination the module has
  return a.result;
}
// The exports' own type, as the module calls them (the sanitizer checks it).
std::int32_t Boolean(void*, const char* name, std::uint32_t index, void* v) {
  CHECK(index == 0);
  return Respond(name, v);
}
std::int32_t Integer(void*, const char* name, std::uint32_t index, void* v) {
  CHECK(index == 0);
  return Respond(name, v);
}
std::int32_t String(void*, const char* name, std::uint32_t index, void* v) {
  CHECK(index == 0);
  return Respond(name, v);
}

void InstallLibraries() {
  fakes::ResetLoader();
  for (const Library& l : kLibraries) {
    std::vector<fakes::FakeExport> exports = {{"KTZADC_GetValueBoolean", fakes::AsExport(&Boolean)},
                                              {"KTZADC_GetValueInteger", fakes::AsExport(&Integer)}};
    if (l.stringExport) exports.push_back({"KTZADC_GetValueString", fakes::AsExport(&String)});
    fakes::AddFakeLibrary(l.path, std::move(exports));
  }
}

Answer MakeAnswer(FuzzedDataProvider& in) {
  Answer a;
  const std::uint8_t shape = in.ConsumeIntegral<std::uint8_t>();
  a.result = (shape & 3) != 0 ? 0 : in.ConsumeIntegral<std::int32_t>();  // 0 as often as not, then anything
  const std::uint8_t fill = in.ConsumeIntegral<std::uint8_t>();
  switch ((shape >> 2) % 6) {
    case 0:  // success without writing, or a failure that writes nothing
      break;
    case 1: {  // a few bytes: a value of any width
      a.bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 8));
      break;
    }
    case 2: {  // a text that fits or nearly fits
      const std::string text = in.ConsumeRandomLengthString(64);
      a.bytes.assign(text.begin(), text.end());
      a.bytes.push_back(0);
      break;
    }
    case 3: {  // an over-long text: lengths around 1 KiB and 4 KB, the room's last byte, or any
      static const std::size_t lengths[] = {1023, 1024, 1056, 1100, 4000, kRoom - 1};
      const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
      const std::size_t length =
          pick < 6 * 32 ? lengths[pick % 6] : in.ConsumeIntegralInRange<std::size_t>(0, kRoom - 1);
      a.bytes.assign(length, fill == 0 ? 'x' : fill);
      a.bytes.push_back(0);
      break;
    }
    case 4: {  // bytes past the destination, without a terminator
      a.bytes.assign(in.ConsumeIntegralInRange<std::size_t>(1, kRoom), fill);
      break;
    }
    case 5: {  // a short answer, then junk after it
      const std::string text = in.ConsumeRandomLengthString(16);
      a.bytes.assign(text.begin(), text.end());
      a.bytes.push_back(0);
      a.bytes.resize(a.bytes.size() + in.ConsumeIntegralInRange<std::size_t>(1, 300), fill);
      break;
    }
  }
  return a;
}

// --- A plain model of request 1003 ----------------------------------------------------------

struct Model {
  std::string latched;  // empty: nothing latched
  bool loaderGap = false;
  fakes::FakePrinter* printer = nullptr;

  // nullopt: the binding fails (1) before the export is called.
  std::optional<const Library*> LibraryFor(bool wantsString) const {
    if (loaderGap) return std::nullopt;
    for (const Library& l : kLibraries)
      if (latched == l.path) {
        if (wantsString && !l.stringExport) return std::nullopt;
        return &l;
      }
    return std::nullopt;
  }
  // A number query: true and the value, the caller's prefill overlaid with what was written.
  bool Number(const char* name, std::size_t width, std::uint32_t* value) const {
    if (!LibraryFor(false)) return false;
    const Answer& a = answers[name];
    if (a.result != 0) return false;
    std::uint8_t bytes[4];
    std::memcpy(bytes, value, 4);
    if (!a.bytes.empty()) std::memcpy(bytes, a.bytes.data(), std::min(width, a.bytes.size()));
    std::memcpy(value, bytes, 4);
    if (width == 2) *value &= 0xFFFF;
    return true;
  }
  // A text query into `field` of `width` bytes: what the module must write, or nullopt.
  std::optional<std::string> Text(const char* name, std::size_t width) const {
    if (!LibraryFor(true)) return std::nullopt;
    const Answer& a = answers[name];
    if (a.result != 0) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i + 1 < width && i < a.bytes.size() && a.bytes[i] != 0; ++i)
      text.push_back(static_cast<char>(a.bytes[i]));
    return text;
  }
};

const char* MemoryName(std::int32_t mb) {
  if (mb <= 256) return "256Meg";
  if (mb <= 512) return "512Meg";
  if (mb <= 768) return "768Meg";
  if (mb <= 1280) return "1280Meg";
  return "256Meg";
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The spooler's answer as Wine gives it, into a buffer of `size` bytes.
bool ReadPrinter(const fakes::FakePrinter& p, const char* name, std::uint8_t* buffer, std::size_t size) {
  const auto found = p.values.find(name);
  if (found == p.values.end()) return false;
  if (found->second.size() > size) return false;
  if (!found->second.empty()) std::memcpy(buffer, found->second.data(), found->second.size());
  return found->second.size() == size;
}
std::uint32_t Little(const std::uint8_t* b, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | b[i];
  return v;
}

void ExpectedFromPrinter(const fakes::FakePrinter& p, Pairs* pairs) {
  std::uint8_t trays[4] = {}, duplex[2] = {}, memory[4] = {}, disk[2] = {};
  if (!ReadPrinter(p, "LM_InputTray", trays, 4)) return;
  pairs->push_back({"QDPaperTrayConfiguration", Little(trays, 4) == 3 ? "1TrayModule" : "None"});
  if (!ReadPrinter(p, "LM_DuplexModule", duplex, 2)) return;
  pairs->push_back({"QDDuplexOption", Little(duplex, 2) != 0 ? "True" : "False"});
  if (!ReadPrinter(p, "LM_MemorySizeInMByte", memory, 4)) return;
  pairs->push_back({"InstalledMemory", MemoryName(static_cast<std::int32_t>(Little(memory, 4)))});
  if (!ReadPrinter(p, "LM_HardDisk", disk, 2)) return;
  if (Little(disk, 2) == 0) ReadPrinter(p, "LM_RamDisk", disk, 2);  // into the same buffer, result unused
  pairs->push_back({"QDHardDisk", Little(disk, 2) != 0 ? "True" : "False"});
}

void CheckAutoConfiguration(Model& model, FuzzedDataProvider& in, std::uint32_t modelId) {
  // The request, as the host fills it.
  static const std::string kPaths[] = {"C:\\DRIVERS\\VELTRA\\QDPSCSSX.DLL", "C:\\" + std::string(256, 'p'),
                                       "C:\\" + std::string(257, 'p'),
                                       std::string(kLibraries[0].path) + std::string(240, 'x')};
  std::optional<std::string> path;
  const std::uint8_t which = in.ConsumeIntegral<std::uint8_t>() % 10;
  if (which < 3)
    path = kLibraries[which].path;
  else if (which < 7)
    path = kPaths[which - 3];
  else if (which == 7)
    path = "";
  else if (which == 8)
    path = in.ConsumeRandomLengthString(300);
  Guarded* pathText = path ? GuardedText(*path) : nullptr;
  if (path) path = std::string(path->c_str());  // the module sees the text up to its first NUL

  Guarded request(sizeof(AutoConfigRequest));
  in.ConsumeData(request.data(), request.width());
  AutoConfigRequest r;
  std::memcpy(&r, request.data(), sizeof r);
  r.size = in.ConsumeBool() ? 32 : in.ConsumeIntegral<std::uint32_t>();
  r.libraryPath = pathText ? reinterpret_cast<const char*>(pathText->data()) : nullptr;
  std::memcpy(request.data(), &r, sizeof r);

  Guarded pairs(4 * sizeof(OptionPair));
  std::memset(pairs.data(), 0xC3, pairs.width());
  Guarded result(sizeof(AutoConfigResult));
  in.ConsumeData(result.data(), result.width());
  AutoConfigResult before;
  std::memcpy(&before, result.data(), sizeof before);
  before.pairs = reinterpret_cast<OptionPair*>(pairs.data());
  before.printerHandle = in.ConsumeBool() ? model.printer : nullptr;
  std::memcpy(result.data(), &before, sizeof before);
  const std::vector<std::uint8_t> host = result.Bytes();

  ++exportCalls;
  OupmFunction(1003, modelId, reinterpret_cast<std::intptr_t>(request.data()), result.data());

  // What the module had to do.
  std::vector<std::uint8_t> expected = host;
  Pairs expectedPairs;
  const auto put = [&](std::size_t at, const void* bytes, std::size_t n) { std::memcpy(&expected[at], bytes, n); };
  const bool row = (modelId & 0xFFFF) == 8741 || (modelId & 0xFFFF) == 8742;
  bool accepted = false;
  if (row && r.size == 32 && path) {
    if (model.latched.empty()) {
      accepted = path->size() < 260;
      if (accepted) model.latched = *path;
    } else {
      accepted = *path == model.latched;
    }
  }
  if (accepted) {
    if (before.printerHandle != nullptr) {
      ExpectedFromPrinter(*model.printer, &expectedPairs);
    } else if (const auto address = model.Text("_KTZADC_NetworkAddress", 42)) {
      put(16, address->c_str(), address->size() + 1);
      std::uint32_t v = 0;
      const bool duplex = model.Number("DuplexModule", 2, &v) && v != 0;
      expectedPairs.push_back({"QDDuplexOption", duplex ? "True" : "False"});
      v = 0;
      const bool trays = model.Number("NumberOfInputTray", 4, &v) && v == 3;
      expectedPairs.push_back({"QDPaperTrayConfiguration", trays ? "1TrayModule" : "None"});
      v = 0;
      if (model.Number("MemorySizeInMByte", 4, &v))
        expectedPairs.push_back({"InstalledMemory", MemoryName(static_cast<std::int32_t>(v))});
      v = 0;
      bool disk = model.Number("HardDisk", 2, &v) && v != 0;
      if (!disk) {
        v = 0;
        disk = model.Number("RamDisk", 2, &v) && v != 0;
      }
      expectedPairs.push_back({"QDHardDisk", disk ? "True" : "False"});
    }
    if (const auto community = model.Text("_KTZADC_CommunityName", 34))
      put(58, community->c_str(), community->size() + 1);
    else
      expected[58] = 0;
    std::uint32_t version = 0;
    if (!model.Number("_KTZADC_SNMPVersion", 4, &version)) version = 0;
    put(92, &version, 4);
  }
  const std::int32_t count = static_cast<std::int32_t>(expectedPairs.size());
  put(0, &count, 4);

  CHECK(result.Bytes() == expected);
  const auto* written = reinterpret_cast<const OptionPair*>(pairs.data());
  for (int i = 0; i < count; ++i) {
    CHECK(expectedPairs[i].first == written[i].keyword);
    CHECK(expectedPairs[i].second == written[i].option);
  }
  for (std::size_t i = count * sizeof(OptionPair); i < pairs.width(); ++i) CHECK(pairs.data()[i] == 0xC3);
  CHECK(std::string(dezariz::ProcessOptionLibraryBinding().LatchedPath()) == model.latched);
  delete pathText;
}

// --- Every other request ----------------------------------------------------------------------

// Every routed code, 108 (announced by request 0, routed nowhere) in its place
// among them, then a code past the routes and a negative one.
constexpr auto kCodes = [] {
  constexpr std::int32_t kAnnouncedOnly = 108;
  std::array<std::int32_t, std::size(client::kRequestShapes) + 3> codes{};
  std::size_t n = 0;
  for (const client::RequestShape& shape : client::kRequestShapes) {
    if (shape.code > kAnnouncedOnly && (n == 0 || codes[n - 1] < kAnnouncedOnly)) codes[n++] = kAnnouncedOnly;
    codes[n++] = shape.code;
  }
  codes[n++] = OUPM_REQ_PICTURE_ID + 1;
  codes[n++] = -1;
  return codes;
}();

using client::InKind;
struct Shape {
  InKind in;
  std::size_t width;  // 0: a text, as wide as its answer
};

// The fixed-size requests; the records have checks of their own.
std::optional<Shape> ShapeOf(std::int32_t code) {
  const client::RequestShape* shape = client::FindRequestShape(code);
  if (shape == nullptr) return std::nullopt;
  return Shape{shape->in, shape->answer == client::AnswerKind::kText ? 0 : shape->width};
}

// One call with `out` pre-filled with `fill`; the bytes and the return value.
std::pair<std::vector<std::uint8_t>, std::intptr_t> CallOnce(std::int32_t code, std::uint32_t model, std::intptr_t in,
                                                             std::size_t width, std::uint8_t fill) {
  Guarded out(width);
  std::memset(out.data(), fill, width);
  ++exportCalls;
  const std::intptr_t answer = OupmFunction(code, model, in, out.data());
  return {out.Bytes(), answer};
}

void CheckRequest(FuzzedDataProvider& in, std::int32_t code, std::uint32_t model) {
  std::vector<Guarded*> inputs;
  std::intptr_t argument = 0;
  const std::optional<Shape> shape = ShapeOf(code);
  const InKind kind = shape ? shape->in : InKind::kNone;
  if (kind == InKind::kCode || !shape) argument = in.ConsumeIntegral<std::int64_t>();
  if (kind == InKind::kText) {
    static const char* const names[] = {"Veltra 7720N", "Veltra 7720DN", "", "KTPaperTrayConfiguration"};
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    inputs.push_back(GuardedText(pick < 4 ? names[pick] : in.ConsumeRandomLengthString(64)));
    argument = reinterpret_cast<std::intptr_t>(inputs.back()->data());
  }
  if (kind == InKind::kTextPair) {
    Guarded* first = GuardedText(in.ConsumeRandomLengthString(40));
    Guarded* second = GuardedText(in.ConsumeRandomLengthString(40));
    auto* pair = new Guarded(2 * sizeof(const char*));
    const char* pointers[2] = {reinterpret_cast<const char*>(first->data()),
                               reinterpret_cast<const char*>(second->data())};
    std::memcpy(pair->data(), pointers, sizeof pointers);
    inputs.insert(inputs.end(), {first, second, pair});
    argument = reinterpret_cast<std::intptr_t>(pair->data());
  }

  std::size_t width = shape ? shape->width : 16;
  if (shape && width == 0) {  // a text: learn its width from a roomy call, then ask again at exactly that
    const auto probe = CallOnce(code, model, argument, 512, 0xFF);
    const auto end = std::find(probe.first.begin(), probe.first.end(), 0);
    CHECK(end != probe.first.end());
    width = static_cast<std::size_t>(end - probe.first.begin()) + 1;
  }
  const auto a = CallOnce(code, model, argument, width, 0x00);
  const auto b = CallOnce(code, model, argument, width, 0xFF);
  for (std::size_t i = 0; i < width; ++i) {
    if (shape)
      CHECK(a.first[i] == b.first[i]);  // every byte of the answer written, alike
    else
      CHECK(a.first[i] == 0x00 && b.first[i] == 0xFF);  // a code without a handler writes nothing
  }
  if (shape && shape->width == 0) CHECK(a.first[width - 1] == 0);
  for (Guarded* g : inputs) delete g;
}

void CheckLibraryInfo(FuzzedDataProvider& in, std::uint32_t model) {
  const std::uint32_t size = in.ConsumeBool() ? 40 : in.ConsumeIntegral<std::uint32_t>();
  for (std::uint8_t fill : {0x00, 0xFF}) {
    Guarded out(sizeof(OptionLibraryInfo));
    std::memset(out.data(), fill, out.width());
    std::memcpy(out.data(), &size, 4);
    const std::vector<std::uint8_t> host = out.Bytes();
    ++exportCalls;
    OupmFunction(1002, model, 0, out.data());
    const std::vector<std::uint8_t> now = out.Bytes();
    const bool fills = size == 40 && ((model & 0xFFFF) == 8741 || (model & 0xFFFF) == 8742);
    for (std::size_t i = 0; i < now.size(); ++i)
      if (!fills || i < 8 || i >= 32) CHECK(now[i] == host[i]);
    if (fills) {
      OptionLibraryInfo info;
      std::memcpy(&info, now.data(), sizeof info);
      CHECK(std::strcmp(info.libraryFileName, "qdpscssx.dll") == 0);
      CHECK(std::strcmp(info.objectId, "1.3.6.1.4.1.32473.8.62.1.19.4.28") == 0);
      CHECK(info.extraText[0] == '\0');
    }
  }
}

void CheckPictureList(FuzzedDataProvider& in) {
  const std::uint32_t capacity = in.ConsumeIntegralInRange<std::uint32_t>(0, 40);
  Guarded room(4);
  std::memcpy(room.data(), &capacity, 4);
  Guarded out(capacity);
  std::memset(out.data(), 0x77, capacity);
  ++exportCalls;
  const std::intptr_t copied = OupmFunction(1006, 0, reinterpret_cast<std::intptr_t>(room.data()), out.data());
  static const char kList[] = "KTPaperTrayConfiguration\0";
  if (capacity >= sizeof kList) {
    CHECK(copied != 0);
    CHECK(std::memcmp(out.data(), kList, sizeof kList) == 0);
    for (std::size_t i = sizeof kList; i < capacity; ++i) CHECK(out.data()[i] == 0x77);
  } else {
    CHECK(copied == 0);
    for (std::size_t i = 0; i < capacity; ++i) CHECK(out.data()[i] == 0x77);
  }
}

void CheckPicture(FuzzedDataProvider& in, std::uint32_t model) {
  // The host's settings: a MultiSz of keyword/option pairs, made of tokens and noise.
  static const char* const tokens[] = {"KTPaperTrayConfiguration", "1TrayModule", "None", "QDDuplexOption", "True"};
  std::string settings;
  const std::size_t strings = in.ConsumeIntegralInRange<std::size_t>(0, 12);
  for (std::size_t i = 0; i < strings; ++i) {
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    std::string s = pick < 5 * 40 ? tokens[pick % 5] : in.ConsumeRandomLengthString(600);
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    if (s.empty()) continue;
    settings += s;
    settings.push_back('\0');
  }
  Guarded* text = GuardedText(settings);  // the closing NUL
  Guarded out(4);
  ++exportCalls;
  const std::intptr_t answer = OupmFunction(1007, model, reinterpret_cast<std::intptr_t>(text->data()), out.data());
  std::uint32_t stored;
  std::memcpy(&stored, out.data(), 4);
  CHECK(static_cast<std::intptr_t>(stored) == answer);
  CHECK(stored == 0 || stored == IDB_PRINTER ||
        stored == IDB_PRINTER_TRAY_MODULE);  // its rule is the lists fuzzer's to check
  delete text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit([] {
    std::fprintf(stderr, "export fuzzer: %llu export calls, %llu option library calls, %llu of them over-long\n",
                 static_cast<unsigned long long>(exportCalls), static_cast<unsigned long long>(libraryCalls),
                 static_cast<unsigned long long>(overlongAnswers));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // A fresh load's state: nothing latched, the loader entries not yet looked up.
  dezariz::ProcessOptionLibraryBinding().Reset();
  InstallLibraries();
  answers.clear();
  for (const char* name : kValueNames) answers[name] = MakeAnswer(in);

  fakes::FakePrinter printer;
  printer.missingReportsBufferSize = in.ConsumeBool();
  for (const char* name : {"LM_InputTray", "LM_DuplexModule", "LM_MemorySizeInMByte", "LM_HardDisk", "LM_RamDisk"}) {
    const std::uint8_t shape = in.ConsumeIntegral<std::uint8_t>();
    if (shape % 4 == 0) continue;  // missing
    static const std::size_t sizes[] = {2, 4, 4, 2, 1, 0, 8, 3};
    printer.values[name] = in.ConsumeBytes<std::uint8_t>(sizes[(shape >> 2) % 8]);
    printer.values[name].resize(sizes[(shape >> 2) % 8]);
  }

  Model model;
  model.printer = &printer;
  const std::uint8_t gaps = in.ConsumeIntegral<std::uint8_t>();
  if (gaps >= 0xF0) {  // now and then a kernel module without one of the loader entries
    fakes::LoaderState& loader = fakes::Loader();
    bool fakes::LoaderState::*const gap[] = {
        &fakes::LoaderState::kernelMissing, &fakes::LoaderState::loadLibraryExMissing,
        &fakes::LoaderState::freeLibraryMissing, &fakes::LoaderState::getProcAddressMissing};
    loader.*gap[gaps % 4] = true;
    model.loaderGap = true;
  }

  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    // Auto-configuration a quarter of the time: it is where the library's answers come in.
    const std::int32_t code = pick < 64    ? 1003
                              : pick < 224 ? kCodes[pick % std::size(kCodes)]
                                           : in.ConsumeIntegral<std::int32_t>();
    const std::uint8_t which = in.ConsumeIntegral<std::uint8_t>();
    std::uint32_t modelId = which < 100 ? 8741 : which < 200 ? 8742 : in.ConsumeIntegral<std::uint16_t>();
    if (in.ConsumeIntegral<std::uint8_t>() >= 0xE0) modelId |= in.ConsumeIntegral<std::uint32_t>() << 16;

    if (code == 1003)
      CheckAutoConfiguration(model, in, modelId);
    else if (code == 1002)
      CheckLibraryInfo(in, modelId);
    else if (code == 1006)
      CheckPictureList(in);
    else if (code == 1007)
      CheckPicture(in, modelId);
    else
      CheckRequest(in, code, modelId);
  }

  CHECK(fakes::Loader().frees == fakes::Loader().loads);
  CHECK(fakes::Loader().unbalancedFrees == 0);
  CHECK(dezariz::platform::hosted::Misuse().empty());
  return 0;
}
