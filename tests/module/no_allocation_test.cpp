// No request allocates: every request code through OupmFunction, with every
// heap call counted (C and C++ heap, and the module's heap calls through the
// seam). Hosted only: the counting needs the link-time wrappers below.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/host_records.h"
#include "autoconfig/option_library_scratch.h"
#include "client/request_shapes.h"
#include "dezariz/oupm.h"
#include "platform/hosted/loader_fakes.h"
#include "platform/hosted/runtime_stand_ins.h"
#include "platform/hosted/spooler_fakes.h"
#include "platform/hosted/stand_in_scope.h"
#include "tests/support/module_under_test.h"

namespace {

bool counting = false;
int heapCalls = 0;

void Count() {
  if (counting && !dezariz::platform::hosted::InsideStandIn()) ++heapCalls;
}

}  // namespace

extern "C" {
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void* __wrap_malloc(std::size_t n) {
  Count();
  return __real_malloc(n);
}
void* __wrap_calloc(std::size_t n, std::size_t m) {
  Count();
  return __real_calloc(n, m);
}
void* __wrap_realloc(void* p, std::size_t n) {
  Count();
  return __real_realloc(p, n);
}
}

void* operator new(std::size_t n) {
  Count();
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace dezariz::test {
namespace {

// An option library whose exports answer from constants, so that the library
// itself allocates nothing while the module asks it. Each has the type the
// module calls it through; the destination's own type is taken inside.
std::int32_t Boolean(void*, const char*, std::uint32_t, void* v) {
  *static_cast<std::uint16_t*>(v) = 0;
  return 0;
}
std::int32_t Integer(void*, const char* name, std::uint32_t, void* v) {
  *static_cast<std::int32_t*>(v) = std::strcmp(name, "NumberOfInputTray") == 0 ? 3 : 512;
  return 0;
}
std::int32_t String(void*, const char*, std::uint32_t, void* v) {
  std::strcpy(static_cast<char*>(v), "192.0.2.1");
  return 0;
}

// Short enough for the stand-in's own strings to stay without heap storage.
constexpr char kLibraryPath[] = "C:\\q.dll";

class NoAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::hosted::ResetRuntime();
    platform::hosted::ResetLoader();
    platform::hosted::AddFakeLibrary(kLibraryPath, {
                                                       {"KTZADC_GetValueBoolean", platform::hosted::AsExport(&Boolean)},
                                                       {"KTZADC_GetValueInteger", platform::hosted::AsExport(&Integer)},
                                                       {"KTZADC_GetValueString", platform::hosted::AsExport(&String)},
                                                   });
    printer.Set<std::uint32_t>("LM_InputTray", 3);
    printer.Set<std::uint16_t>("LM_DuplexModule", 1);
    printer.Set<std::uint32_t>("LM_MemorySizeInMByte", 768);
    printer.Set<std::uint16_t>("LM_HardDisk", 0);
    printer.reads.reserve(16);
  }
  // The first query made the room, as after a load; the detach gives it back.
  void TearDown() override { ReleaseOptionLibraryScratch(); }

  // Heap calls made while the module answered one request.
  int HeapCallsDuring(std::int32_t request, std::uint32_t model, std::intptr_t in, void* out) {
    platform::hosted::Journal().clear();
    heapCalls = 0;
    counting = true;
    OupmFunction(request, model, in, out);
    counting = false;
    for (const std::string& call : platform::hosted::Journal())
      if (call.rfind("Heap", 0) == 0) ++heapCalls;
    return heapCalls;
  }

  platform::hosted::FakePrinter printer;
};

// What the calls below hand each kind of in; 1003 has its own test.
struct SampleIns {
  const char settings[40] =
      "KTPaperTrayConfiguration\0"
      "1TrayModule\0";
  const char* pair[2] = {"*UseFormTrayTable", "x"};
  const std::uint32_t capacity = 3072;

  std::intptr_t For(client::InKind kind) const {
    switch (kind) {
      case client::InKind::kCode:
        return OUPM_REQ_AUTO_CONFIGURE;
      case client::InKind::kText:
        return reinterpret_cast<std::intptr_t>("Veltra 7720N");
      case client::InKind::kTextPair:
        return reinterpret_cast<std::intptr_t>(pair);
      case client::InKind::kCapacity:
        return reinterpret_cast<std::intptr_t>(&capacity);
      case client::InKind::kSettings:
        return reinterpret_cast<std::intptr_t>(settings);
      default:
        return 0;
    }
  }
};

TEST_F(NoAllocation, EveryRequestCode) {
  const SampleIns ins;
  std::vector<std::int32_t> codes = {5, 108, OUPM_REQ_PICTURE_ID + 1, -1};  // routed nowhere
  for (const client::RequestShape& shape : client::kRequestShapes)
    if (shape.in != client::InKind::kAutoConfig) codes.push_back(shape.code);
  for (std::uint32_t model : {k7720N, k7720DN, 1u}) {
    for (std::int32_t code : codes) {
      alignas(8) char out[3072] = {};
      const client::RequestShape* shape = client::FindRequestShape(code);
      const std::intptr_t in = shape != nullptr ? ins.For(shape->in) : 0;
      if (code == OUPM_REQ_OPTION_LIBRARY_INFO)
        reinterpret_cast<OptionLibraryInfo*>(out)->size = sizeof(OptionLibraryInfo);
      EXPECT_EQ(HeapCallsDuring(code, model, in, out), 0) << "request " << code << " model " << model;
    }
  }
}

TEST_F(NoAllocation, AutoConfigurationFromBothSources) {
  for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&printer)}) {
    OptionPair pairs[4] = {};
    AutoConfigRequest request = {};
    request.size = sizeof request;
    request.libraryPath = kLibraryPath;
    AutoConfigResult result = {};
    result.pairs = pairs;
    result.printerHandle = handle;
    EXPECT_EQ(HeapCallsDuring(1003, k7720DN, reinterpret_cast<std::intptr_t>(&request), &result), 0)
        << (handle ? "spooler source" : "option library source");
    EXPECT_EQ(result.pairCount, 4) << "the request must have run its whole course";
    EXPECT_GT(platform::hosted::Loader().loads, 0);
  }
}

}  // namespace
}  // namespace dezariz::test
