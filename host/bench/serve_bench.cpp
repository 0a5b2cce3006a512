// Time to answer a request for each file of the embedded bundle: the lookup, the brotli
// decompression (done anew for every request) and, for the document, its policy header.
#include <benchmark/benchmark.h>

#include <string>

#include "core/bundle.hpp"
#include "core/embedded.hpp"

namespace {

void serve_file(benchmark::State& state, std::string key) {
  const velmora::EmbeddedBundle& bundle = velmora::embedded_bundle();
  const velmora::ContentSecurityPolicy policy = velmora::build_content_security_policy(velmora::build_api_origin());
  std::size_t served = 0;
  for (auto _ : state) {
    auto file = velmora::serve_request(bundle, key, policy);
    if (!file || file->key != key) {
      state.SkipWithError("the file is not served");
      break;
    }
    served = file->body.size();
    benchmark::DoNotOptimize(file->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served));
  for (const velmora::BundleEntry& entry : bundle.entries) {
    if (entry.key == key) state.counters["compressed_bytes"] = static_cast<double>(entry.compressed.size());
  }
  state.counters["served_bytes"] = static_cast<double>(served);
}

}  // namespace

int main(int argc, char** argv) {
  // One benchmark per file, named by its key, whatever the page's build called them.
  for (const velmora::BundleEntry& entry : velmora::embedded_bundle().entries) {
    benchmark::RegisterBenchmark(("serve" + std::string(entry.key)).c_str(), serve_file, std::string(entry.key))
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
