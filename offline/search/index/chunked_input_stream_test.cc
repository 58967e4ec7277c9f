#include "offline/search/index/chunked_input_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zud {
namespace {

// Yields the given chunks; the chunk at `fail_at` fails instead.
class ListStream : public ChunkedInputStream {
 public:
  // The default fail_at is an index no chunk reaches, so nothing fails.
  explicit ListStream(std::vector<std::string> chunks, size_t fail_at = SIZE_MAX)
      : chunks_(std::move(chunks)), fail_at_(fail_at) {}

 protected:
  bool HasMore() override { return next_ < chunks_.size(); }
  Status ReadChunk(std::string* chunk) override {
    // next_ stays put here, so HasMore remains true; it is the base class's failed state that ends
    // the stream.
    if (next_ == fail_at_) return Status(kCodeFailure, 0);
    *chunk = chunks_[next_++];
    return Status();
  }

 private:
  std::vector<std::string> chunks_;
  size_t next_ = 0;
  size_t fail_at_;
};

std::string NextString(ChunkedInputStream* s) {
  const void* data;
  int size;
  if (!s->Next(&data, &size)) return "<none>";
  return std::string(static_cast<const char*>(data), size);
}

TEST(ChunkedInputStreamTest, BackUpRulesAndByteCount) {
  struct Case {
    const char* name;
    std::vector<int> backups;  // after one Next of "abcd"
    bool failed;
    int64_t count;
    std::string next;
  };
  // A rejected BackUp leaves the earlier one in the count: after {1, 1} ByteCount is 4 - 1 = 3.
  const Case cases[] = {
      {"zero changes nothing", {0}, false, 4, "ef"},
      {"part of the chunk comes again", {3}, false, 1, "bcd"},
      {"the whole chunk", {4}, false, 0, "abcd"},
      {"second BackUp fails", {1, 1}, true, 3, "<none>"},
      {"past the chunk fails", {5}, true, 4, "<none>"},
      {"negative fails", {-1}, true, 4, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListStream s({"abcd", "ef"});
    EXPECT_EQ(NextString(&s), "abcd");
    for (int b : c.backups) s.BackUp(b);
    EXPECT_EQ(s.failed(), c.failed);
    EXPECT_EQ(s.ByteCount(), c.count);
    EXPECT_EQ(NextString(&s), c.next);
  }
}

TEST(ChunkedInputStreamTest, BackUpAfterRereadingIsBoundedByWhatWasHandedOut) {
  ListStream s({"abcd"});
  EXPECT_EQ(NextString(&s), "abcd");
  s.BackUp(2);
  EXPECT_EQ(NextString(&s), "cd");
  // The last Next gave 2 bytes, so 3 is refused although the chunk itself holds 4.
  s.BackUp(3);  // would expose "b", which was not handed out by that Next
  EXPECT_TRUE(s.failed());
}

TEST(ChunkedInputStreamTest, FailedChunkKeepsTheCountAndEndsTheStream) {
  // Index 3 is "never", so the count stops at 3 + 0 + 2 = 5.
  ListStream s({"abc", "", "de", "never"}, 3);
  EXPECT_EQ(NextString(&s), "abc");
  EXPECT_EQ(NextString(&s), "");  // an empty chunk is handed out as such
  EXPECT_EQ(NextString(&s), "de");
  EXPECT_EQ(NextString(&s), "<none>");
  EXPECT_TRUE(s.failed());
  EXPECT_EQ(s.ByteCount(), 5);
  EXPECT_EQ(NextString(&s), "<none>");

  ListStream end({"x"});
  EXPECT_EQ(NextString(&end), "x");
  EXPECT_EQ(NextString(&end), "<none>");
  EXPECT_FALSE(end.failed());
}

TEST(ChunkedInputStreamTest, Skip) {
  struct Case {
    int count;
    bool ok;
    std::string next;
  };
  // Skip reads on until it has passed more than count bytes. Skip(3) therefore takes "de" and
  // gives it back whole, while Skip(5) uses up both chunks and then finds no third. Skip(-1)
  // returns before taking a chunk, so "abc" still follows.
  for (const Case& c : {Case{0, true, "abc"}, Case{2, true, "c"}, Case{3, true, "de"},
                        Case{4, true, "e"}, Case{5, false, "<none>"}, Case{6, false, "<none>"},
                        Case{-1, false, "abc"}}) {
    SCOPED_TRACE(c.count);
    ListStream s({"abc", "de"});
    EXPECT_EQ(s.Skip(c.count), c.ok);
    EXPECT_EQ(NextString(&s), c.next);
  }
  // Skip(0) takes a chunk and gives all of it back.
  ListStream s({"abc"});
  EXPECT_TRUE(s.Skip(0));
  EXPECT_EQ(s.ByteCount(), 0);
}

TEST(RecordRangeSpanTest, RunOfRecords) {
  struct Record {
    uint32_t start;
    uint32_t end;
  };
  const std::vector<Record> table = {{0, 5}, {5, 9}, {9, 20}, {20, 22}, {22, 40}, {40, 41}};
  // Records 2 to 4 start at 9 and end at 40: 100 + 9 = 109 and 40 - 9 = 31.
  EXPECT_EQ(RecordRangeSpan(table, 100, 2, 5), (std::pair<int64_t, int64_t>(109, 31)));
  EXPECT_EQ(RecordRangeSpan(table, 100, 3, 3), (std::pair<int64_t, int64_t>(0, 0)));
  EXPECT_EQ(RecordRangeSpan(table, 0, 0, 1), (std::pair<int64_t, int64_t>(0, 5)));
}

}  // namespace
}  // namespace zud
