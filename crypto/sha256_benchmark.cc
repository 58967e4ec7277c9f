/*
 * Measures SHA-256 throughput through the EVP calls, reusing one context, for inputs of 64 bytes,
 * 1 KiB and 64 KiB.
 */
#include <vector>

#include "benchmark/benchmark.h"
#include "crypto/digest.h"
#include "crypto/sha256.h"

namespace zud {
namespace {

void BM_Sha256Digest(benchmark::State& state) {
  std::vector<uint8_t> in(static_cast<size_t>(state.range(0)));
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  uint8_t out[32];
  for (auto _ : state) {
    EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(&ctx, in.data(), in.size());
    EVP_DigestFinal_ex(&ctx, out, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  EVP_MD_CTX_cleanup(&ctx);
}
// A 64-byte input costs two compressions, because its padding needs a block of its own.
BENCHMARK(BM_Sha256Digest)->Arg(64)->Arg(1024)->Arg(64 << 10);

}  // namespace
}  // namespace zud
