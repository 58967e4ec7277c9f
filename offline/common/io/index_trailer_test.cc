/*
 * Builds trailers by hand, as filler bytes followed by a count from Le32, and runs
 * CheckIndexTrailer over them in small chunks. One test checks which trailers are accepted, the
 * other where the stream stands afterwards.
 */
#include "offline/common/io/index_trailer.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

std::string Le32(uint32_t v) {
  std::string s;
  for (int shift = 0; shift < 32; shift += 8) s.push_back(static_cast<char>(v >> shift));
  return s;
}

TEST(IndexTrailerTest, ChecksTheStoredCount) {
  struct Case {
    const char* name;
    int32_t count;
    std::string bytes;
    bool ok;
  };
  // The filler is count * 8 + 4 bytes, so 28 for three records. For the count of -1 the stored
  // 0xFFFFFFFF is the same value as uint32, so comparing the numbers alone would not refuse it.
  const std::vector<Case> cases = {
      {"three records", 3, std::string(28, 'x') + Le32(3) + "after", true},
      {"no records", 0, std::string(4, 'x') + Le32(0), true},
      {"count differs", 3, std::string(28, 'x') + Le32(2), false},
      {"stream ends inside the skipped bytes", 3, std::string(20, 'x'), false},
      {"stream ends inside the count", 3, std::string(28, 'x') + "\x03", false},
      {"negative count", -1, std::string(64, 'x') + Le32(0xFFFFFFFF), false},
      // 0x20000000 * 8 + 4 wraps to 4 in 32 bits, which would read this trailer.
      {"count whose skip wraps in 32 bits", 0x20000000, std::string(4, 'x') + Le32(0x20000000),
       false},
      {"largest count", INT32_MAX, std::string(4, 'x') + Le32(INT32_MAX), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chunks of 5 bytes split the count of the three-record cases: bytes 28 and 29 end one chunk,
    // 30 and 31 begin the next.
    ArrayInputStream stream(c.bytes.data(), static_cast<int>(c.bytes.size()), 5);
    Status s = CheckIndexTrailer(&stream, c.count);
    EXPECT_EQ(s.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(s.logged_code(), 0);
    }
  }
}

TEST(IndexTrailerTest, LeavesTheStreamAfterTheTrailer) {
  const std::string bytes = std::string(12, 'x') + Le32(1) + "next";
  ArrayInputStream stream(bytes.data(), static_cast<int>(bytes.size()), 3);
  ASSERT_TRUE(CheckIndexTrailer(&stream, 1).ok());
  // 1 * 8 + 4 skipped bytes and the 4-byte count make 16. The chunk of 3 that holds the last count
  // byte reaches to 18, so two bytes of "next" must have been given back.
  EXPECT_EQ(stream.ByteCount(), 16);
}

}  // namespace
}  // namespace zud
