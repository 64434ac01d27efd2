// What the dispatch adds to each request family, and what request 1007 costs
// per byte of the host's settings list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dezariz/oupm.h"
#include "plugin/model_catalogue.h"
#include "plugin/model_queries.h"
#include "plugin/picture_selection.h"

namespace {

using namespace dezariz;

// Both halves of a pair that take a model use this one, so the same catalogue row is asked for on
// either side and the gap between them is not a difference of model.
constexpr std::uint32_t kModel = kVeltra7720DN;

// One aligned 64-byte buffer takes whatever the request answers, be it a number, a text or a
// pointer. Nothing reads it back, so ClobberMemory makes the compiler treat its bytes as observed
// on every pass.
void Through(benchmark::State& state, std::int32_t request, std::intptr_t in) {
  alignas(8) std::uint8_t out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(OupmFunction(request, kModel, in, out));
    benchmark::ClobberMemory();
  }
}

// A code that the index holds no handler for: the dispatch alone.
void BM_NoHandler_Export(benchmark::State& s) { Through(s, kAnnouncedWithoutHandler, 0); }

// Request family by family: through the export, then the handler alone.
void BM_Supported_Export(benchmark::State& s) { Through(s, OUPM_REQ_IS_SUPPORTED, OUPM_REQ_PICTURE_ID); }
// Subtracting this time from its export twin's leaves the cost of the dispatch.
void BM_Supported_Direct(benchmark::State& s) {
  std::uint32_t out;
  for (auto _ : s) {
    QueryRequestSupported(kModel, OUPM_REQ_PICTURE_ID, OutValue<std::uint32_t>(&out));
    benchmark::DoNotOptimize(out);
  }
}
void BM_ModelByName_Export(benchmark::State& s) {
  Through(s, OUPM_REQ_MODEL_BY_NAME, reinterpret_cast<std::intptr_t>("Veltra 7720DN"));
}
void BM_ModelByName_Direct(benchmark::State& s) {
  ModelId out;
  for (auto _ : s) {
    QueryModelByName("Veltra 7720DN", OutValue<ModelId>(&out));
    benchmark::DoNotOptimize(out);
  }
}
void BM_AttributeWord_Export(benchmark::State& s) { Through(s, OUPM_REQ_ATTRIBUTE_C, 0); }
void BM_AttributeWord_Direct(benchmark::State& s) {
  std::uint16_t out;
  for (auto _ : s) {
    // The member pointer has to name the same field as the export twin's request code, or the two
    // times no longer compare.
    QueryAttributeWord(kModel, &ModelEntry::attributeC, OutValue<std::uint16_t>(&out));
    benchmark::DoNotOptimize(out);
  }
}
void BM_FeatureText_Export(benchmark::State& s) { Through(s, OUPM_REQ_FEATURE_TEXT, 0); }
void BM_FeatureText_Direct(benchmark::State& s) {
  char out[16];
  for (auto _ : s) {
    QueryFeatureText(kModel, out);
    benchmark::DoNotOptimize(out);
  }
}
void BM_RuleTable_Export(benchmark::State& s) { Through(s, OUPM_REQ_RULE_TABLE_B, 0); }
void BM_RuleTable_Direct(benchmark::State& s) {
  const TextFieldRule* out;
  for (auto _ : s) {
    QueryRuleTable(kModel, &ModelEntry::ruleTableB, OutValue<const TextFieldRule*>(&out));
    benchmark::DoNotOptimize(out);
  }
}

// The literal is split after the first NUL because "\01" would be read as one octal escape. The
// last explicit NUL ends the value, and the literal's own NUL closes the list.
const char kPictureSettings[] =
    "KTPaperTrayConfiguration\0"
    "1TrayModule\0";
void BM_Picture_Export(benchmark::State& s) {
  Through(s, OUPM_REQ_PICTURE_ID, reinterpret_cast<std::intptr_t>(kPictureSettings));
}
void BM_Picture_Direct(benchmark::State& s) {
  std::uint32_t out;
  for (auto _ : s) benchmark::DoNotOptimize(SelectPicture(kPictureSettings, OutValue<std::uint32_t>(&out)));
}

// Settings of about the given size in bytes, closing NUL included; the deciding
// pair comes last so that every byte is looked at.
std::vector<char> SettingsOfSize(std::size_t bytes) {
  // NULs are appended as single characters, since appending a C string stops at its first NUL. The
  // pair takes 24 + 1 + 4 + 1 = 30 bytes.
  const std::string deciding = std::string("KTPaperTrayConfiguration") + '\0' + "None" + '\0';
  std::string text;
  // The 16 spare bytes hold the longest filler pair up to index 999, so the total stays within the
  // request. Asking for 40 adds no filler and gives 31 bytes; 256 gives 246.
  for (int i = 0; text.size() + deciding.size() + 1 + 16 <= bytes; ++i)
    text += "Option" + std::to_string(i) + '\0' + "Value" + '\0';
  text += deciding;
  std::vector<char> out(text.begin(), text.end());
  out.push_back('\0');
  return out;
}

void BM_Picture_BySettingsSize(benchmark::State& s) {
  const std::vector<char> settings = SettingsOfSize(static_cast<std::size_t>(s.range(0)));
  std::uint32_t out = 0;
  for (auto _ : s)
    benchmark::DoNotOptimize(
        OupmFunction(OUPM_REQ_PICTURE_ID, kModel, reinterpret_cast<std::intptr_t>(settings.data()), &out));
  // Throughput counts the bytes really built, which can be fewer than the argument.
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * static_cast<std::int64_t>(settings.size()));
  s.counters["settings_bytes"] = static_cast<double>(settings.size());
  s.counters["picture"] = out;
}

BENCHMARK(BM_NoHandler_Export);
BENCHMARK(BM_Supported_Export);
BENCHMARK(BM_Supported_Direct);
BENCHMARK(BM_ModelByName_Export);
BENCHMARK(BM_ModelByName_Direct);
BENCHMARK(BM_AttributeWord_Export);
BENCHMARK(BM_AttributeWord_Direct);
BENCHMARK(BM_FeatureText_Export);
BENCHMARK(BM_FeatureText_Direct);
BENCHMARK(BM_RuleTable_Export);
BENCHMARK(BM_RuleTable_Direct);
BENCHMARK(BM_Picture_Export);
BENCHMARK(BM_Picture_Direct);
// The smallest size holds the deciding pair alone, a base against which the larger ones show the
// cost per byte.
BENCHMARK(BM_Picture_BySettingsSize)->Arg(40)->Arg(256)->Arg(1024)->Arg(2048)->Arg(3072);

}  // namespace

// Stands outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
