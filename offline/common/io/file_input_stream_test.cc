/*
 * Checks the file stream against a real temporary file, with system calls routed through a
 * fault-injecting fake. The cases cover whole reads, skipping past the end, errors that persist,
 * and paths that aren't regular files. Each test gets its own directory, removed afterwards.
 */
#include "offline/common/io/file_input_stream.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/port/regular_file.h"
#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "testing/fifo.h"

namespace zud {
namespace {

class FileInputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "zud_fis_XXXXXX";
    // mkdtemp rewrites the X characters in place, so `tmpl` holds the real directory name only
    // after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    path_ = root_ + "/file";
    // 200000 bytes exceed three default blocks of 65536, so a full read needs several refills.
    data_ = SampleData(200000, 12);
    std::ofstream(path_, std::ios::binary) << data_;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  FaultInjectingSystemCalls fake_;
  SystemCalls::Holder holder_{&fake_};
  std::string root_;
  std::string path_;
  std::string data_;
};

TEST_F(FileInputStreamTest, ReadsTheFileInBlocks) {
  // Three interrupted preads must be retried below the stream and leave no trace in its data or
  // error.
  fake_.Fail(SysCall::kPread, EINTR, 3);
  // Block size 0 selects the default size, which the loop below checks as an upper bound.
  auto stream = NewFileInputStream(path_, 0, &holder_);
  std::string out;
  const void* data;
  int size;
  while (stream->Next(&data, &size)) {
    EXPECT_LE(size, FileInputStream::kDefaultBlockSize);
    out.append(static_cast<const char*>(data), size);
  }
  EXPECT_EQ(out, data_);
  EXPECT_EQ(stream->error(), 0);
}

TEST_F(FileInputStreamTest, SkipStopsAtTheEnd) {
  auto stream = NewFileInputStream(path_, 1000, &holder_);
  const void* data;
  int size;
  ASSERT_TRUE(stream->Skip(150000));
  ASSERT_TRUE(stream->Next(&data, &size));
  EXPECT_EQ(static_cast<const char*>(data)[0], data_[150000]);
  // At most 50000 bytes remain, so this skip falls short and returns false, yet still moves to the
  // end, as ByteCount shows.
  EXPECT_FALSE(stream->Skip(100000));
  EXPECT_EQ(stream->ByteCount(), static_cast<int64_t>(data_.size()));
}

TEST_F(FileInputStreamTest, ErrorsStickAndAreKept) {
  auto missing = NewFileInputStream(root_ + "/none", 1000, &holder_);
  const void* data;
  int size;
  EXPECT_FALSE(missing->Next(&data, &size));
  EXPECT_EQ(missing->error(), ENOENT);

  auto stream = NewFileInputStream(path_, 1000, &holder_);
  ASSERT_TRUE(stream->Next(&data, &size));
  fake_.Fail(SysCall::kPread, EIO);
  EXPECT_FALSE(stream->Next(&data, &size));
  EXPECT_EQ(stream->error(), EIO);
  // The plan covered a single pread, so this failure comes from the remembered error, not from
  // another injection.
  EXPECT_FALSE(stream->Next(&data, &size));
}

TEST_F(FileInputStreamTest, PathsThatNameNoRegularFileFailTheFirstRead) {
  Fifo fifo(root_ + "/fifo");
  ASSERT_FALSE(fifo.path().empty());
  // Opening a fifo for reading can block until a writer appears, and /dev/zero never ends, so
  // these must be refused at opening.
  for (const std::string& path : {fifo.path(), std::string("/dev/zero"), root_}) {
    SCOPED_TRACE(path);
    std::unique_ptr<FileInputStream> stream;
    EXPECT_TRUE(fifo.ReturnsUnaided([&] { stream = NewFileInputStream(path, 1000, &holder_); }));
    const void* data;
    int size;
    EXPECT_FALSE(stream->Next(&data, &size));
    EXPECT_EQ(stream->error(), kNotRegularFileError);
  }
}

}  // namespace
}  // namespace zud
