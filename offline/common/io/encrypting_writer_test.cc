#include "offline/common/io/encrypting_writer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "offline/common/io/fake_transformers.h"

namespace zud {
namespace {

class RecordingSink : public SinkWriter {
 public:
  RecordingSink(std::vector<std::string>* writes, bool* finished)
      : writes_(writes), finished_(finished) {}
  Status Write(const char* data, size_t n) override {
    writes_->emplace_back(data, n);
    return Status();
  }
  Status Finish() override {
    *finished_ = true;
    return Status();
  }

 private:
  std::vector<std::string>* writes_;
  bool* finished_;
};

TEST(EncryptingWriterTest, SealsWholeSegmentsAndAShortLastOne) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;  // how the data is handed to Write
    std::vector<size_t> sealed;  // sizes of the sealed segments
  } cases[] = {
      {0, {}, {}},
      {1, {1}, {17}},
      {100, {100}, {116}},
      {200, {200}, {116, 116}},
      {200, {1, 99, 50, 50}, {116, 116}},
      {201, {150, 51}, {116, 116, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<std::string> writes;
    bool finished = false;
    const std::string data(c.length, 'p');
    {
      EncryptingWriter writer(std::make_unique<FakeSegmentEncryptor>(100, 16),
                              std::make_unique<RecordingSink>(&writes, &finished));
      size_t at = 0;
      for (size_t piece : c.pieces) {
        ASSERT_TRUE(writer.Write(data.data() + at, piece).ok());
        at += piece;
      }
      ASSERT_TRUE(writer.Finish().ok());
      EXPECT_FALSE(writer.Write("x", 1).ok());
    }
    EXPECT_TRUE(finished);
    ASSERT_EQ(writes.size(), c.sealed.size());
    for (size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].size(), c.sealed[i]);
      EXPECT_EQ(writes[i].back(), static_cast<char>('0' + i));  // segments in order
      EXPECT_EQ(writes[i][0], static_cast<char>('p' ^ 0x5A));
    }
  }
}

TEST(EncryptingWriterTest, DestructorFinishesAndDefaultsSegmentSize) {
  std::vector<std::string> writes;
  bool finished = false;
  {
    EncryptingWriter writer(std::make_unique<FakeSegmentEncryptor>(0, 0),
                            std::make_unique<RecordingSink>(&writes, &finished));
    const std::string data(5000, 'q');
    ASSERT_TRUE(writer.Write(data.data(), data.size()).ok());
    EXPECT_FALSE(writer.Write(nullptr, 1).ok());
  }
  EXPECT_TRUE(finished);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].size(), 4096u);
  EXPECT_EQ(writes[1].size(), 5000u - 4096u);
}

TEST(EncryptingWriterTest, RejectsASealOfTheWrongLength) {
  std::vector<std::string> writes;
  bool finished = false;
  EncryptingWriter writer(std::make_unique<FakeSegmentEncryptor>(10, 16, true),
                          std::make_unique<RecordingSink>(&writes, &finished));
  EXPECT_FALSE(writer.Write("0123456789", 10).ok());
  EXPECT_TRUE(writes.empty());
  WriteAdapter adapter(&writer);
  EXPECT_FALSE(adapter.Write("x", 1));
}

}  // namespace
}  // namespace zud
