/*
 * Exercises readers on one shared cache with a source that counts its loads, so that hits and
 * misses can be told apart. The counter belongs to the test because each source is owned, and
 * deleted, by its reader.
 */
#include "strings/cached_block_reader.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// Blocks of the text "<a>:<b>", counting loads in a counter the test keeps.
class CountingSource : public BlockSource {
 public:
  explicit CountingSource(int* loads) : loads_(loads) {}
  StatusOr<std::unique_ptr<MemBlock>> Load(uint64_t a, uint64_t b) override {
    // Counted before the outcome is known, so failed loads count too.
    ++*loads_;
    if (a == 0) return Status(kCodeNotFound, 3007);
    return std::unique_ptr<MemBlock>(
        std::make_unique<StringMemBlock>(std::to_string(a) + ":" + std::to_string(b)));
  }

 private:
  int* loads_;
};

std::string Text(const MemBlock& block) { return std::string(block.data(), block.length()); }

TEST(CachedBlockReaderTest, ReadersShareTheCacheButNeverEntries) {
  BlockCacheState state(1000);
  int loads = 0;
  CachedBlockReader first(&state, std::make_unique<CountingSource>(&loads));
  auto second = std::make_unique<CachedBlockReader>(&state,
                                                    std::make_unique<CountingSource>(&loads));
  EXPECT_EQ(second->reader_number(), first.reader_number() + 1);

  const struct {
    CachedBlockReader* reader;
    uint64_t a, b;
    int loads_after;
  } reads[] = {
      {&first, 10, 4, 1},
      {&first, 10, 4, 1},         // hit
      {second.get(), 10, 4, 2},   // same words, other reader: its own entry
      {&first, 10, 5, 3},         // second word differs
      {second.get(), 10, 4, 3},   // hit
  };
  // Each block dies at the end of its iteration and gives its pin back, which the zero pinned
  // units below rely on.
  for (const auto& r : reads) {
    auto block = r.reader->Read(r.a, r.b);
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(Text(*block.value()), std::to_string(r.a) + ":" + std::to_string(r.b));
    EXPECT_EQ(loads, r.loads_after);
  }
  second.reset();  // its entries stay
  // The cache is guarded by this mutex. The three entries are (10, 4) and (10, 5) of the first
  // reader and (10, 4) of the second.
  MutexLock lock(&state.mu);
  EXPECT_EQ(state.cache.size(), 3u);
  EXPECT_EQ(state.cache.pinned_units(), 0);
}

TEST(CachedBlockReaderTest, FailuresComeBackAndCacheNothing) {
  BlockCacheState state(1000);
  int loads = 0;
  CachedBlockReader reader(&state, std::make_unique<CountingSource>(&loads));
  // A first word of 0 makes the source fail with 3007, which must arrive unchanged.
  auto failed = reader.Read(0, 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(std::move(failed).status().logged_code(), 3007);
  CachedBlockReader sourceless(&state, nullptr);
  EXPECT_FALSE(sourceless.Read(1, 1).ok());
  MutexLock lock(&state.mu);
  EXPECT_EQ(state.cache.size(), 0u);
}

}  // namespace
}  // namespace zud
