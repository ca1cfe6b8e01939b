// The log: what a failure costs. file_open of a missing path with the log set
// aside and no handler (only the thread's record is written), with a handler,
// and with the log open on a fully buffered stream (as logger.txt is),
// against the fopen that fails under it.
#include <cstdio>
#include <string>

#include "basekit/file.h"
#include "basekit/logger.h"
#include "bench_support.h"

namespace {

const char* Missing() {
  static const std::string p = bkbench::ScratchPath("no-such-file.txt");
  return p.c_str();
}

void BM_anchor_fopen_missing(benchmark::State& state) {
  const char* p = Missing();
  for (auto _ : state) {
    FILE* f = std::fopen(p, "r");
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_anchor_fopen_missing);

enum class Where { kRecordOnly, kHandler, kStream };

void FailingOpen(benchmark::State& state, Where where) {
  const t_log_destination aside = logger_detach();
  FILE* sink = where == Where::kStream ? std::fopen("/dev/null", "w") : nullptr;
  logger_to_stream(sink);
  long seen = 0;
  if (where == Where::kHandler)
    logger_set_handler([](const t_failure*, void* ctx) { ++*static_cast<long*>(ctx); }, &seen);
  const char* p = Missing();
  for (auto _ : state) {
    FILE* f = file_open(p, "r");
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations());
  logger_set_handler(nullptr, nullptr);
  logger_attach(aside);
  if (sink != nullptr) std::fclose(sink);
  if (where == Where::kHandler && seen != static_cast<long>(state.iterations()))
    state.SkipWithError("the handler missed failures");
}
BENCHMARK_CAPTURE(FailingOpen, record, Where::kRecordOnly)->Name("BM_file_open/missing");
BENCHMARK_CAPTURE(FailingOpen, handler, Where::kHandler)->Name("BM_file_open/missing_handler");
BENCHMARK_CAPTURE(FailingOpen, stream, Where::kStream)->Name("BM_file_open/missing_logged");

}  // namespace
