/*
 * Measures the throughput of AES-128-GCM seal and open through the context calls, and of the table
 * GHASH alone. Key and table setup run before each timed loop, so the figures hold only
 * per-message work. One fixed key and nonce serve every iteration, which suits timing but not real
 * traffic.
 */
#include <vector>

#include "benchmark/benchmark.h"
#include "crypto/aead.h"
#include "crypto/gcm.h"

namespace zud {
namespace {

void BM_Aes128GcmSeal(benchmark::State& state) {
  const uint8_t key[16] = {1, 2, 3}, nonce[12] = {4, 5, 6};
  EVP_AEAD_CTX ctx;
  EVP_AEAD_CTX_init(&ctx, EVP_aead_aes_128_gcm(), key, sizeof(key), 0, nullptr);
  // Tag length 0 in the init call selects the full 16-byte tag, so out needs 16 bytes more than
  // in: 1024 bytes seal to 1040.
  std::vector<uint8_t> in(static_cast<size_t>(state.range(0))), out(in.size() + 16);
  for (auto _ : state) {
    size_t out_len;
    EVP_AEAD_CTX_seal(&ctx, out.data(), &out_len, out.size(), nonce, sizeof(nonce), in.data(),
                      in.size(), nullptr, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  EVP_AEAD_CTX_cleanup(&ctx);
}
BENCHMARK(BM_Aes128GcmSeal)->Arg(16)->Arg(1024)->Arg(64 << 10);

void BM_Aes128GcmOpen(benchmark::State& state) {
  const uint8_t key[16] = {1, 2, 3}, nonce[12] = {4, 5, 6};
  EVP_AEAD_CTX ctx;
  EVP_AEAD_CTX_init(&ctx, EVP_aead_aes_128_gcm(), key, sizeof(key), 0, nullptr);
  std::vector<uint8_t> plain(static_cast<size_t>(state.range(0))), sealed(plain.size() + 16);
  size_t sealed_len;
  // Sealed once, outside the timed loop. Open writes to plain and leaves this buffer alone, so the
  // same ciphertext and tag verify on each pass.
  EVP_AEAD_CTX_seal(&ctx, sealed.data(), &sealed_len, sealed.size(), nonce, sizeof(nonce),
                    plain.data(), plain.size(), nullptr, 0);
  for (auto _ : state) {
    size_t out_len;
    if (!EVP_AEAD_CTX_open(&ctx, plain.data(), &out_len, plain.size(), nonce, sizeof(nonce),
                           sealed.data(), sealed_len, nullptr, 0)) {
      state.SkipWithError("open failed");
    }
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  EVP_AEAD_CTX_cleanup(&ctx);
}
BENCHMARK(BM_Aes128GcmOpen)->Arg(16)->Arg(1024)->Arg(4096)->Arg(64 << 10);

// The table GHASH alone, as the portable open path runs it over a segment.
void BM_Ghash4Bit(benchmark::State& state) {
  const uint64_t h[2] = {0x66e94bd4ef8a2c3bULL, 0x884cfa59ca342b2eULL};
  u128 table[16];
  gcm_init_4bit(table, h);
  std::vector<uint8_t> in(static_cast<size_t>(state.range(0)), 0x5A);
  // The hash value is both input and output, so each pass continues from the result of the one
  // before.
  uint8_t xi[16] = {};
  for (auto _ : state) {
    gcm_ghash_4bit(xi, table, in.data(), in.size());
    benchmark::DoNotOptimize(xi);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Every size is a whole number of 16-byte GHASH blocks.
BENCHMARK(BM_Ghash4Bit)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(4096);

}  // namespace
}  // namespace zud
