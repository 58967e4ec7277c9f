/*
 * Exercises the chunk streams with small in-memory sources, sinks and callbacks, checking chunk
 * sizes, byte counts and the text of fatal checks. The helper classes count reads, request sizes
 * and callback runs, so a test can show that a step did not touch the source. Misuse runs in gtest
 * death tests: the stream that dies is in a child process, and the parent's stream keeps its state
 * for the statements that follow.
 */
#include "serialization/zero_copy_stream_impl.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

// EXPECT_DEATH matches `text` as a regular expression against the child's stderr, which is why
// callers escape parentheses. The log handler is switched inside the statement, so the change
// stays in the child.
#define EXPECT_RUNTIME_DEATH(statement, text)                                     \
  EXPECT_DEATH(                                                                   \
      {                                                                           \
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);     \
        statement;                                                                \
      },                                                                          \
      text)

TEST(ArrayOutputStreamTest, WholeArrayThenFailureAndOneBackUp) {
  char data[10];
  ArrayOutputStream out(data, 10);
  void* chunk;
  int size;
  ASSERT_TRUE(out.Next(&chunk, &size));
  EXPECT_EQ(chunk, data);
  EXPECT_EQ(size, 10);
  out.BackUp(3);
  EXPECT_EQ(out.ByteCount(), 7);
  // BackUp(3) cleared last_returned_size_, so even a single further byte is refused although 7
  // bytes of the chunk are still counted.
  EXPECT_RUNTIME_DEATH(out.BackUp(1), "CHECK failed: \\(last_returned_size_\\) > \\(0\\): "
                                      "BackUp\\(\\) can only be called after a successful Next");
  ASSERT_TRUE(out.Next(&chunk, &size));
  EXPECT_EQ(size, 3);
  EXPECT_FALSE(out.Next(&chunk, &size));
}

TEST(ArrayOutputStreamTest, BackUpMisuseIsFatal) {
  char data[10];
  ArrayOutputStream out(data, 10);
  void* chunk;
  int size;
  ASSERT_TRUE(out.Next(&chunk, &size));
  // The chunk was 10 bytes, so 11 is the smallest count over the limit.
  EXPECT_RUNTIME_DEATH(out.BackUp(11), "CHECK failed: \\(count\\) <= \\(last_returned_size_\\): ");
  EXPECT_RUNTIME_DEATH(out.BackUp(-1), "CHECK failed: \\(count\\) >= \\(0\\): ");
}

TEST(StringOutputStreamTest, GrowthUsesCapacityThenDoublesFromSixteen) {
  struct Case {
    size_t length;
    size_t capacity;
    size_t expected_chunk_start;
  };
  // Covers an empty string, full strings and one with spare room. With a real capacity of 40, the
  // last case doubles to 80 and lends 40 bytes.
  for (Case c : {Case{0, 0, 0}, Case{16, 16, 16}, Case{3, 30, 3}, Case{40, 40, 40}}) {
    std::string s(c.length, 'a');
    s.shrink_to_fit();
    s.reserve(c.capacity);
    // The library may give more capacity than requested, for instance a short string's built-in
    // storage, so the expected chunk is computed from the real value.
    size_t capacity = s.capacity();
    StringOutputStream out(&s);
    void* chunk;
    int size;
    ASSERT_TRUE(out.Next(&chunk, &size));
    // The address is taken after Next, because growing can move the string's storage.
    EXPECT_EQ(chunk, &s[c.expected_chunk_start]);
    size_t expected_end =
        c.length < capacity ? capacity : std::max<size_t>(2 * c.length, 16);
    EXPECT_EQ(static_cast<size_t>(size), expected_end - c.length) << c.length;
    EXPECT_EQ(s.substr(0, c.length), std::string(c.length, 'a'));
  }
}

TEST(StringOutputStreamTest, BackUpShortensAndChecksCount) {
  std::string s;
  StringOutputStream out(&s);
  void* chunk;
  int size;
  ASSERT_TRUE(out.Next(&chunk, &size));
  // Leaves 3 characters however large the first chunk was, so the BackUp(4) below is one too many.
  out.BackUp(size - 3);
  EXPECT_EQ(out.ByteCount(), 3);
  EXPECT_RUNTIME_DEATH(out.BackUp(4), "CHECK failed: \\(count\\) <= \\(target_->size\\(\\)\\): ");
  EXPECT_RUNTIME_DEATH(out.BackUp(-1), "CHECK failed: \\(count\\) >= \\(0\\): ");
}

struct CallbackState {
  std::string target;
  int runs = 0;
  // Must point at a flag before the callback is destroyed, since the destructor writes through it.
  bool* deleted = nullptr;
};

// Reports its runs and its own deletion through a state it does not own; the state and its flag
// must outlive the stream that holds the callback.
class CountingCallback : public ResultCallback<std::string*> {
 public:
  explicit CountingCallback(CallbackState* state) : state_(state) {}
  ~CountingCallback() override { *state_->deleted = true; }
  std::string* Run() override {
    ++state_->runs;
    return &state_->target;
  }

 private:
  CallbackState* state_;
};

TEST(LazyStringOutputStreamTest, CallbackRunsOnlyAtFirstNextAndIsDeleted) {
  bool deleted = false;
  CallbackState state;
  state.deleted = &deleted;
  {
    LazyStringOutputStream out(new CountingCallback(&state));
    EXPECT_EQ(out.ByteCount(), 0);
  }
  // The stream was never written to, so its callback was deleted without having run.
  EXPECT_EQ(state.runs, 0);
  EXPECT_TRUE(deleted);

  deleted = false;
  {
    LazyStringOutputStream out(new CountingCallback(&state));
    void* chunk;
    int size;
    ASSERT_TRUE(out.Next(&chunk, &size));
    // The second Next finds the target already set and only extends it, so the run count stays at
    // 1.
    ASSERT_TRUE(out.Next(&chunk, &size));
    EXPECT_EQ(state.runs, 1);
    // Nothing was backed up, so each lent byte counts as written.
    EXPECT_EQ(out.ByteCount(), static_cast<int64_t>(state.target.size()));
  }
  EXPECT_TRUE(deleted);
  EXPECT_RUNTIME_DEATH(LazyStringOutputStream(nullptr), "'callback' must not be NULL");
}

// Hands out the bytes 0, 1, 2, ... up to `limit`; counts reads and their sizes.
class CountingSource : public CopyingInputStream {
 public:
  // A read fails when the position equals `fail_at` exactly. The default -1 never matches, because
  // the position starts at 0 and does not go below it.
  explicit CountingSource(int limit, int fail_at = -1) : limit_(limit), fail_at_(fail_at) {}
  int Read(void* buffer, int size) override {
    ++reads;
    max_request = std::max(max_request, size);
    if (position_ == fail_at_) return -1;
    int n = std::min(size, limit_ - position_);
    // The byte at offset p is p modulo 256, so a test can tell from a value where a chunk starts.
    for (int i = 0; i < n; ++i) static_cast<uint8_t*>(buffer)[i] = uint8_t(position_ + i);
    position_ += n;
    return n;
  }
  int reads = 0;
  int max_request = 0;

 private:
  int limit_;
  int fail_at_;
  int position_ = 0;
};

TEST(CopyingInputStreamAdaptorTest, BackedUpBytesComeBackBeforeTheNextRead) {
  CountingSource source(20000);
  CopyingInputStreamAdaptor in(&source);
  const void* chunk;
  int size;
  ASSERT_TRUE(in.Next(&chunk, &size));
  EXPECT_EQ(size, 8192);
  in.BackUp(100);
  EXPECT_EQ(in.ByteCount(), 8092);
  ASSERT_TRUE(in.Next(&chunk, &size));
  EXPECT_EQ(size, 100);
  // The backed-up tail starts at 8192 - 100 = 8092, whose byte value is 156.
  EXPECT_EQ(static_cast<const uint8_t*>(chunk)[0], uint8_t(8092));
  EXPECT_EQ(source.reads, 1);
  ASSERT_TRUE(in.Next(&chunk, &size));
  EXPECT_EQ(source.reads, 2);
}

TEST(CopyingInputStreamAdaptorTest, SkipWithinBackedUpBytesReadsNothing) {
  CountingSource source(20000);
  CopyingInputStreamAdaptor in(&source);
  const void* chunk;
  int size;
  ASSERT_TRUE(in.Next(&chunk, &size));
  in.BackUp(100);
  ASSERT_TRUE(in.Skip(50));
  EXPECT_EQ(source.reads, 1);
  ASSERT_TRUE(in.Next(&chunk, &size));
  EXPECT_EQ(size, 50);
  // Skipping 50 of the 100 held bytes moves the start from 8092 to 8142, byte value 206.
  EXPECT_EQ(static_cast<const uint8_t*>(chunk)[0], uint8_t(8142));
}

TEST(CopyingInputStreamAdaptorTest, ReadErrorFailsForGood) {
  CountingSource source(100, /*fail_at=*/0);
  CopyingInputStreamAdaptor in(&source);
  const void* chunk;
  int size;
  EXPECT_FALSE(in.Next(&chunk, &size));
  EXPECT_FALSE(in.Next(&chunk, &size));
  EXPECT_FALSE(in.Skip(1));
  // The first Next made the only read; the later calls returned on failed_ before reaching the
  // source.
  EXPECT_EQ(source.reads, 1);
}

TEST(CopyingInputStreamAdaptorTest, BackUpMisuseIsFatal) {
  CountingSource source(100);
  CopyingInputStreamAdaptor in(&source);
  EXPECT_RUNTIME_DEATH(in.BackUp(1), "CHECK failed: backup_bytes_ == 0 && buffer_.get\\(\\) != "
                                     "NULL:  BackUp\\(\\) can only be called after Next\\(\\).");
  const void* chunk;
  int size;
  ASSERT_TRUE(in.Next(&chunk, &size));
  // The limit is the 100 bytes the source delivered, not the 8192-byte buffer.
  EXPECT_RUNTIME_DEATH(in.BackUp(101), "CHECK failed: \\(count\\) <= \\(buffer_used_\\): ");
  EXPECT_RUNTIME_DEATH(in.BackUp(-1), "Parameter to BackUp\\(\\) can't be negative.");
}

TEST(CopyingInputStreamTest, DefaultSkipReadsAtMost4096PerCall) {
  CountingSource source(5000);
  // Three reads happen, each asking for 4096: they return 4096, 904 and then 0, which ends the
  // loop short of 10000.
  EXPECT_EQ(source.Skip(10000), 5000);
  EXPECT_EQ(source.max_request, 4096);
}

class RecordingSink : public CopyingOutputStream {
 public:
  bool Write(const void* buffer, int size) override {
    if (fail) return false;
    data.append(static_cast<const char*>(buffer), size);
    return true;
  }
  std::string data;
  bool fail = false;
};

TEST(CopyingOutputStreamAdaptorTest, BackUpContinuesInTheSameBufferAndFlushWrites) {
  RecordingSink sink;
  CopyingOutputStreamAdaptor out(&sink, 16);
  void* chunk;
  int size;
  ASSERT_TRUE(out.Next(&chunk, &size));
  EXPECT_EQ(size, 16);
  memcpy(chunk, "abc", 3);
  // Keeps 3 of 16 bytes, so the next chunk is the 13 bytes right after "abc".
  out.BackUp(13);
  ASSERT_TRUE(out.Next(&chunk, &size));
  EXPECT_EQ(size, 13);
  memcpy(chunk, "de", 2);
  out.BackUp(11);
  EXPECT_EQ(out.ByteCount(), 5);
  // The buffer was not full at either Next, so nothing has been written to the sink yet.
  EXPECT_EQ(sink.data, "");
  ASSERT_TRUE(out.Flush());
  EXPECT_EQ(sink.data, "abcde");
}

TEST(CopyingOutputStreamAdaptorTest, FailedSinkDropsBufferedBytes) {
  RecordingSink sink;
  sink.fail = true;
  CopyingOutputStreamAdaptor out(&sink, 16);
  void* chunk;
  int size;
  ASSERT_TRUE(out.Next(&chunk, &size));
  out.BackUp(6);
  EXPECT_EQ(out.ByteCount(), 10);
  EXPECT_FALSE(out.Flush());
  // The 10 buffered bytes were dropped and none had reached the sink before, so both parts of the
  // count are 0.
  EXPECT_EQ(out.ByteCount(), 0);
  EXPECT_FALSE(out.Next(&chunk, &size));
  EXPECT_FALSE(out.Flush());
}

TEST(ArrayInputStreamTest, BlocksBackUpAndSkip) {
  const char data[] = "0123456789";
  ArrayInputStream in(data, 10, 4);
  const void* chunk;
  int size;
  std::vector<int> sizes;
  while (in.Next(&chunk, &size)) sizes.push_back(size);
  EXPECT_EQ(sizes, (std::vector<int>{4, 4, 2}));
  ArrayInputStream again(data, 10, 4);
  ASSERT_TRUE(again.Next(&chunk, &size));
  again.BackUp(1);
  EXPECT_EQ(again.ByteCount(), 3);
  // From position 3, skipping 5 lands on 8, where the digit '8' is stored.
  ASSERT_TRUE(again.Skip(5));
  ASSERT_TRUE(again.Next(&chunk, &size));
  EXPECT_EQ(static_cast<const char*>(chunk)[0], '8');
  // The last Next took the final 2 bytes, so nothing is left to skip, and the position stays at
  // the end.
  EXPECT_FALSE(again.Skip(3));
  EXPECT_EQ(again.ByteCount(), 10);
}

}  // namespace
}  // namespace zud
