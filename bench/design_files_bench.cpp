// Design files through the exported interface, the way a host saves them:
// writing the sample well through user templates of growing width (Rodstar
// and Qrod), and saving it in the own format. Reported: bytes of template
// read per second, which stays level as the template grows when the writer
// is linear in the template's size; the output of a template nested as deep
// as allowed grows no faster.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_well.h"
#include "vorn.h"

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    char pattern[] = "/tmp/vorn_bench_XXXXXX";
    dir = mkdtemp(pattern) ? pattern : ".";
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
};

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

vorn_opaque* sampleWell() {
  SetLoggingCallback(&benchwell::quiet);
  vorn_opaque* h = CreateVornObj();
  ParseDesignFile(h, VORN_SAMPLE_WELL);
  return h;
}

// Writes the sample well through a template of this text, once per
// iteration, and reports the template bytes read per second.
void writeThroughTemplate(benchmark::State& state, const std::string& text, const char* extension) {
  Scratch scratch;
  const std::string templ = scratch.dir + "/template" + extension;
  const std::string out = scratch.dir + "/out" + extension;
  writeText(templ, text);
  vorn_opaque* h = sampleWell();
  for (auto _ : state) benchmark::DoNotOptimize(WriteDesignFileWithTemplate(h, out.c_str(), templ.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  DeleteVornObj(h);
}

// A Rodstar template of n extra elements side by side beside the input.
void BM_RodstarWideTemplate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "<r:design><r:input><r:well-name>x</r:well-name><r:rod-tapers/></r:input>";
  for (int i = 0; i < n; ++i) text += "<w>1</w>";
  text += "</r:design>";
  writeThroughTemplate(state, text, ".rsdx");
}
BENCHMARK(BM_RodstarWideTemplate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A Qrod template of n unknown lines, each passed through.
void BM_QrodWideTemplate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "Title:x\nStrokeRate:0\n";
  for (int i = 0; i < n; ++i) text += "Note" + std::to_string(i) + ":kept as it stands\n";
  writeThroughTemplate(state, text, ".qrd");
}
BENCHMARK(BM_QrodWideTemplate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The own format, saved whole and synced.
void BM_SaveOwnFormat(benchmark::State& state) {
  Scratch scratch;
  const std::string out = scratch.dir + "/design.vorn";
  vorn_opaque* h = sampleWell();
  for (auto _ : state) benchmark::DoNotOptimize(WriteDesignFile(h, out.c_str()));
  DeleteVornObj(h);
}
BENCHMARK(BM_SaveOwnFormat)->Unit(benchmark::kMillisecond);

}  // namespace
