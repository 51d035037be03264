// How long the editor's set-up spends reading the shipped catalogues and the edit list.
#include <benchmark/benchmark.h>

#include "catalog/CatalogDocuments.h"
#include "catalog/EditDocument.h"
#include "catalog/PresetConversionManager.h"
#include "platform/foundation/DurableFile.h"

using namespace orvane;

static void BM_LoadTools(benchmark::State& state) {
  for (auto _ : state) {
    // A new optional in each pass makes every load start from an empty container, and destroying
    // the loaded tools falls inside the timed loop as well.
    std::optional<QELToolContainer> tools;
    benchmark::DoNotOptimize(deserialiseTools(tools, false, true));
  }
}
BENCHMARK(BM_LoadTools);

// An edit document of N saved edits, decoded and encoded as every save does.
static void BM_EditDocumentRoundTrip(benchmark::State& state) {
  auto document = shippedEdits().value();
  auto& edits = document.qelEditCategories.front().qelEdits;
  // Copied by value, since push_back below may reallocate the vector and would leave a reference
  // to its front dangling.
  const QELEdit sample = edits.front();
  for (int i = 0; i < state.range(0); ++i) {
    QELEdit e = sample;
    e.isPlusButton = false;
    e.editName = "Edit " + std::to_string(i);
    e.editOrder = i + 1;
    edits.push_back(e);
  }
  // Encoded once ahead of the loop, so a pass times one decode and one encode. The text holds the
  // shipped edits plus the N added ones.
  const std::string text = json::encode(document);
  for (auto _ : state) {
    auto decoded = json::decode<QELEditCategoryContainer>(text);
    benchmark::DoNotOptimize(json::encode(*decoded));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EditDocumentRoundTrip)->Arg(10)->Arg(200);

static void BM_ConvertPresetToRawAndBack(benchmark::State& state) {
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, false, true);
  const PresetConversionManager conversion;
  QELPreset preset = shippedEdits()->qelEditCategories.front().qelEdits.front().qelPreset;
  for (auto _ : state) {
    // Both calls work on the same preset in place, so the second must undo the first's change of
    // form before the next pass starts from non-RAW values again.
    conversion.ConvertPresetFromNonRawToRaw(preset, &*tools, 5200, 3);
    conversion.ConvertPresetFromRawToNonRaw(preset, &*tools, 5200, 3);
    benchmark::DoNotOptimize(preset);
  }
}
BENCHMARK(BM_ConvertPresetToRawAndBack);
