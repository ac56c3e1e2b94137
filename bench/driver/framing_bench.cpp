// The framer alone: how fast received bytes are cut into replies (a gather upload arrives as many long
// lines).

#include <benchmark/benchmark.h>

#include "reply_framer.h"

namespace {

void BM_FrameUploadReply(benchmark::State& state) {
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes += "1A2B3C 4D5E6F 708192\r";
  bytes += '\x06';
  kelvane::driver::ReplyFramer framer;
  for (auto _ : state) {
    framer.feed(bytes);
    benchmark::DoNotOptimize(framer.take());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FrameUploadReply);

}  // namespace
