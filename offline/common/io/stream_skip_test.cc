/*
 * Checks that a skip done by reading leaves the stream on the exact byte asked for, over ten bytes
 * served in chunks of several sizes, and that a view laid over a partly read stream counts from
 * zero. The second test also runs the skip through that view.
 */
#include "offline/common/io/stream_skip.h"

#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/offset_view_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

TEST(SkipByReadingTest, EndsExactlyWhereAsked) {
  const std::string data = "0123456789";
  struct Case {
    int chunk;
    int count;
    bool ok;
    int64_t position;  // ByteCount afterwards
  } cases[] = {
      {3, 0, true, 0},  {3, 2, true, 2},    {3, 3, true, 3},    {3, 7, true, 7},
      {3, 10, true, 10}, {3, 11, false, 10}, {10, 10, true, 10}, {1, 9, true, 9},
      {3, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chunk << "/" << c.count);
    ArrayInputStream stream(data.data(), static_cast<int>(data.size()), c.chunk);
    EXPECT_EQ(SkipByReading(&stream, c.count), c.ok);
    EXPECT_EQ(stream.ByteCount(), c.position);
    const void* next;
    int size;
    // At position 10 nothing is left to read, so the following byte is checked only for the
    // earlier stops, the refused skip of -1 among them.
    if (c.position < 10) {
      ASSERT_TRUE(stream.Next(&next, &size));
      EXPECT_EQ(static_cast<const char*>(next)[0], data[static_cast<size_t>(c.position)]);
    }
  }
}

TEST(OffsetViewInputStreamTest, CountsFromWhereTheViewBegan) {
  const std::string data = "headerpayload";
  ArrayInputStream inner(data.data(), static_cast<int>(data.size()), 4);
  ASSERT_TRUE(inner.Skip(6));
  OffsetViewInputStream view(&inner);
  EXPECT_EQ(view.ByteCount(), 0);
  const void* next;
  int size;
  ASSERT_TRUE(view.Next(&next, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(next), size), "payl");
  view.BackUp(1);
  EXPECT_EQ(view.ByteCount(), 3);
  // Skips the returned "l" and then "oad", ending at 7, the length of "payload".
  EXPECT_TRUE(SkipByReading(&view, 4));
  EXPECT_EQ(view.ByteCount(), 7);
  EXPECT_FALSE(view.Next(&next, &size));
}

}  // namespace
}  // namespace zud
