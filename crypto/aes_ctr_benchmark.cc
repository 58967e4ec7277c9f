/*
 * Times AES-128 counter-mode updates of 16 bytes to 64 KiB, with the context set up once so that
 * key scheduling stays outside the measured loop.
 */
#include <vector>

#include "benchmark/benchmark.h"
#include "crypto/aes_ctr.h"
#include "crypto/cipher.h"

namespace zud {
namespace {

void BM_Aes128CtrUpdate(benchmark::State& state) {
  const uint8_t key[16] = {1, 2, 3}, iv[16] = {4, 5, 6};
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  EVP_CipherInit_ex(&ctx, EVP_aes_128_ctr(), nullptr, key, iv, 1);
  std::vector<uint8_t> in(static_cast<size_t>(state.range(0))), out(in.size());
  for (auto _ : state) {
    int out_len;
    // Each length is a multiple of 16, so no update leaves a partly used key-stream block behind.
    EVP_CipherUpdate(&ctx, out.data(), &out_len, in.data(), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  EVP_CIPHER_CTX_cleanup(&ctx);
}
BENCHMARK(BM_Aes128CtrUpdate)->Arg(16)->Arg(1024)->Arg(64 << 10);

}  // namespace
}  // namespace zud
