/*
 * Checks the writer from both ends: what it puts in the file, by parsing the trailer, index and
 * records back, and what it leaves untouched when it refuses. Refusals before writing must keep
 * the byte count, the index and the flags as they were, while output failures must mark the writer
 * failed. The failure test first writes a whole file without a limit and derives its capacities
 * from the sizes of that file's parts.
 */
#include "offline/common/io/paint_record_writer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/zlib_util.h"
#include "serialization/coded_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;

class FixedSink : public PaintRecordSink {
 public:
  explicit FixedSink(std::vector<int32_t> sizes) : sizes_(std::move(sizes)) {}
  std::vector<int32_t> GroupSizes() const override { return sizes_; }

 private:
  std::vector<int32_t> sizes_;
};

// Stands in for the compressor, to reach the refusal that follows a failed compression.
bool FailingDeflate(const uint8_t*, size_t, bool, std::string* output) {
  output->clear();
  return false;
}

// Copied into a plain vector so that gtest can compare the values and print them on a mismatch.
std::vector<int> Values(const RepeatedField<int32_t>& field) {
  return std::vector<int>(field.begin(), field.end());
}

// Bytes that deflate poorly, so a record spans several output chunks.
std::string Noise(size_t size) {
  // The seed is fixed, so each run gets the same bytes. The unsigned arithmetic wraps by
  // definition, and the top byte is used because the low bits of such a generator repeat quickly.
  std::string s(size, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// The record stored at [begin, end) of `file`, inflated; false when it is not one whole record.
bool ReadRecord(const std::string& file, int begin, int end, std::string* data) {
  CodedInputStream in(reinterpret_cast<const uint8_t*>(file.data()) + begin, end - begin);
  uint32_t compressed_size = 0;
  uint32_t size = 0;
  std::string compressed;
  // The final position check also rejects a range with bytes left over after the compressed data.
  if (!in.ReadVarint32(&compressed_size) || !in.ReadVarint32(&size) ||
      !in.ReadString(&compressed, static_cast<int>(compressed_size)) ||
      in.CurrentPosition() != end - begin) {
    return false;
  }
  // The spare byte keeps the buffer non-empty for a record of size 0; the resize below drops it.
  data->assign(size + 1, '\0');
  if (!InflateBuffer(reinterpret_cast<const uint8_t*>(compressed.data()), compressed.size(), size,
                     reinterpret_cast<uint8_t*>(data->data()))) {
    return false;
  }
  data->resize(size);
  return true;
}

TEST(PaintRecordWriterTest, SkippedRecordsGetEmptyRangesAndTheFileReadsBack) {
  const std::vector<std::string> records = {"tile group zero", "", "", Noise(70000)};
  std::string file;
  FixedSink sink({4, 4, 0, 7});
  {
    // The scope ends before `file` is parsed, so that the writer and the stream have let go of the
    // string by then.
    StringOutputStream stream(&file);
    PaintRecordWriter writer(&stream, &sink);
    // Three header bytes come before the first record, so its offset must be 3 and not 0.
    writer.output()->WriteString("hdr");
    writer.mutable_index()->set_tiles_per_group(3);
    std::vector<int> starts;
    // Record 2 is never passed; the call for record 3 has to fill its place.
    for (int i : {0, 1, 3}) {
      starts.push_back(writer.output()->ByteCount());
      ASSERT_TRUE(writer.AppendPaintRecord(records[i], i, i == 3).ok()) << i;
      EXPECT_EQ(writer.finished(), i == 3);
    }
    // Backs up from the end of the file over the 4-byte trailer and the index to the end of the
    // records.
    const int end = writer.output()->ByteCount() - 4 - writer.index().ByteSize();
    EXPECT_EQ(starts[0], 3);
    // starts[2] is where record 3 begins. It appears twice because the skipped record 2 gets the
    // same offset.
    EXPECT_EQ(Values(writer.index().group_offsets()),
              (std::vector<int>{starts[0], starts[1], starts[2], starts[2], end}));
  }

  // The trailer gives the index's length, the index lies right before it.
  ASSERT_GE(file.size(), 4u);
  uint32_t index_size = 0;
  // The trailer is little-endian, so the bytes are taken from last to first, the most significant
  // one first.
  for (int i = 3; i >= 0; --i) {
    index_size = index_size << 8 | static_cast<uint8_t>(file[file.size() - 4 + i]);
  }
  ASSERT_LE(index_size, file.size() - 4);
  const size_t index_start = file.size() - 4 - index_size;
  OfflineTileFrustumMetadata index;
  ASSERT_TRUE(index.ParseFromString(file.substr(index_start, index_size)));
  EXPECT_EQ(index.tiles_per_group(), 3);
  EXPECT_EQ(Values(index.group_sizes()), (std::vector<int>{4, 4, 0, 7}));
  ASSERT_EQ(index.group_offsets_size(), 5);
  // The last offset is the end of the records, which is also where the index begins.
  EXPECT_EQ(static_cast<size_t>(index.group_offsets(4)), index_start);
  EXPECT_EQ(file.substr(0, 3), "hdr");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int begin = index.group_offsets(i);
    const int end = index.group_offsets(i + 1);
    // Only the skipped record has an empty range. Record 1 holds an empty string but was written,
    // so it has a real range and inflates to "".
    if (i == 2) {
      EXPECT_EQ(begin, end);
      continue;
    }
    std::string data;
    ASSERT_TRUE(ReadRecord(file, begin, end, &data));
    EXPECT_EQ(data, records[i]);
  }
}

TEST(PaintRecordWriterTest, RefusesBeforeWritingAnyByte) {
  struct Call {
    int32_t index;
    bool finish;
  };
  // Each case makes its accepted calls and then one that must be refused. After records 0 and 2
  // the index holds three offsets, so record 1 comes too late although it was never written.
  const struct {
    const char* name;
    std::vector<Call> accepted;
    Call refused;
    PaintRecordWriter::DeflateFunction deflate;
  } cases[] = {
      {"record written twice", {{0, false}, {1, false}}, {1, false}, nullptr},
      {"record before the last one", {{0, false}, {2, false}}, {1, true}, nullptr},
      {"negative record number", {}, {-1, false}, nullptr},
      {"record number at the limit", {}, {PaintRecordWriter::kMaxRecords, false}, nullptr},
      {"record after the file is finished", {{0, true}}, {1, false}, nullptr},
      {"finish after the file is finished", {{0, true}}, {1, true}, nullptr},
      {"record that does not compress", {}, {0, true}, &FailingDeflate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    StringOutputStream stream(&file);
    FixedSink sink({1});
    PaintRecordWriter writer(&stream, &sink, c.deflate);
    for (const Call& call : c.accepted) {
      ASSERT_TRUE(writer.AppendPaintRecord("record", call.index, call.finish).ok());
    }
    // Taken just before the refused call. Comparing the serialized index shows an added entry as
    // well as a changed one.
    const int written = writer.output()->ByteCount();
    const std::string index = writer.index().SerializeAsString();
    const bool finished = writer.finished();
    Status s = writer.AppendPaintRecord("record", c.refused.index, c.refused.finish);
    EXPECT_EQ(s.canonical_code(), kCodeFailure);
    EXPECT_EQ(s.logged_code(), kPaintRecordRefused);
    EXPECT_EQ(writer.output()->ByteCount(), written);
    EXPECT_EQ(writer.index().SerializeAsString(), index);
    EXPECT_EQ(writer.finished(), finished);
    // A refusal is not an output failure, so the writer stays open for further records.
    EXPECT_FALSE(writer.failed());
  }
}

TEST(PaintRecordWriterTest, AcceptsTheLastRecordNumberBelowTheLimit) {
  std::string file;
  StringOutputStream stream(&file);
  PaintRecordWriter writer(&stream, nullptr);
  // The first call may skip ahead: this one adds an offset for every number from 0 to kMaxRecords
  // - 1, all equal to the start of the single record.
  ASSERT_TRUE(writer.AppendPaintRecord("x", PaintRecordWriter::kMaxRecords - 1, false).ok());
  EXPECT_EQ(writer.index().group_offsets_size(), PaintRecordWriter::kMaxRecords);
}

TEST(PaintRecordWriterTest, OutputFailureNeverLeavesATrailerWithoutItsIndex) {
  const std::string record = Noise(300);
  // The whole file, written without limit, gives the sizes of its parts.
  std::string whole;
  int record_end = 0;
  int index_size = 0;
  {
    StringOutputStream stream(&whole);
    PaintRecordWriter writer(&stream, nullptr);
    ASSERT_TRUE(writer.AppendPaintRecord(record, 0, true).ok());
    index_size = writer.index().ByteSize();
    // Offset 0 is the start of the record and offset 1 the end marker added on finishing.
    record_end = writer.index().group_offsets(1);
  }
  ASSERT_EQ(static_cast<int>(whole.size()), record_end + index_size + 4);

  // The capacities sit on both sides of each boundary between record, index and trailer, so the
  // output runs out in every part once.
  const struct {
    const char* name;
    int capacity;
    bool ok;
  } cases[] = {
      {"no room at all", 0, false},
      {"record short by one byte", record_end - 1, false},
      {"no room for the index", record_end, false},
      {"index short by one byte", record_end + index_size - 1, false},
      {"no room for the trailer", record_end + index_size, false},
      {"trailer short by one byte", record_end + index_size + 3, false},
      {"exact room", record_end + index_size + 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer has the full size in every case and only the capacity given to the stream varies,
    // so the last case can be compared with `whole` directly.
    std::string buffer(record_end + index_size + 4, '\0');
    // Blocks of 64 bytes make the 300-byte record span several of them.
    ArrayOutputStream stream(buffer.data(), c.capacity, 64);
    PaintRecordWriter writer(&stream, nullptr);
    Status s = writer.AppendPaintRecord(record, 0, true);
    EXPECT_EQ(s.ok(), c.ok);
    EXPECT_EQ(writer.finished(), c.ok);
    // Even with no room at all this counts as a failure: the checks made beforehand pass and the
    // write itself fails.
    EXPECT_EQ(writer.failed(), !c.ok);
    if (c.ok) {
      EXPECT_EQ(buffer, whole);
      continue;
    }
    EXPECT_EQ(s.logged_code(), kPaintRecordRefused);
    // The failure flag is tested before the record number, so a retry is refused whatever number
    // it uses.
    EXPECT_FALSE(writer.AppendPaintRecord(record, 1, true).ok());
    EXPECT_FALSE(writer.finished());
  }
}

}  // namespace
}  // namespace zud
