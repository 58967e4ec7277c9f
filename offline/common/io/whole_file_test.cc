/*
 * Runs the whole-file operations in a temporary directory over a fake set of system calls that
 * fails chosen calls or cuts transfers short. The write tests look at what is left on disk after a
 * failing step, and the read tests at the status codes, the kinds of path refused and the
 * descriptors closed. The last tests cover random bytes and the process-wide holder.
 */
#include "offline/common/io/whole_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/port/regular_file.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/retrying_calls.h"
#include "testing/fifo.h"

namespace zud {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory of its own, so the number of entries in it gives away a temporary
// file left behind.
class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in the string itself, so tmpl names the new directory afterwards.
    std::string tmpl = ::testing::TempDir() + "zud_whole_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    path_ = root_ + "/store.data";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Reads through the same fake as the code under test, so a fault or limit still set there
  // affects this read too.
  std::string Content() {
    std::string out;
    EXPECT_TRUE(ReadWholeFile(&holder_, path_, &out).ok());
    return out;
  }
  int EntryCount() {
    return static_cast<int>(std::distance(fs::directory_iterator(root_), {}));
  }

  FaultInjectingSystemCalls fake_;
  SystemCalls::Holder holder_{&fake_};
  std::string root_;
  std::string path_;
};

TEST_F(WholeFileTest, FailingStepLeavesOldFileWholeAndNoTemporary) {
  struct Case {
    const char* name;
    SysCall call;
    int skip;  // calls of that kind that pass first
  } cases[] = {
      {"mkstemp", SysCall::kMkstemp, 0},
      {"first write", SysCall::kWrite, 0},
      {"later write", SysCall::kWrite, 2},
      {"fsync", SysCall::kFsync, 0},
      {"close", SysCall::kClose, 0},
      {"rename", SysCall::kRename, 0},
  };
  const std::string big(10000, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileAtomically(&holder_, path_, "old", 3).ok());
    // At 4096 bytes a transfer the 10000 bytes take three writes, of 4096, 4096 and 1808. The
    // "later write" case lets two pass and fails the third, when most of the data is already in
    // the temporary file.
    fake_.LimitTransfer(4096);
    fake_.Fail(c.call, EIO, 1, c.skip);
    EXPECT_FALSE(WriteFileAtomically(&holder_, path_, big.data(), big.size()).ok());
    // The limit and the fault are cleared so that Content can read the file and the next case can
    // write "old" again.
    fake_.LimitTransfer(0);
    fake_.Fail(c.call, 0, 0);
    EXPECT_EQ(Content(), "old");
    EXPECT_EQ(EntryCount(), 1);
  }
}

TEST_F(WholeFileTest, DirectorySyncFailureKeepsNewFile) {
  // The directory is synced after the rename, so the call reports a failure although the new
  // content is already in place.
  fake_.Fail(SysCall::kSyncfs, EIO);
  EXPECT_FALSE(WriteFileAtomically(&holder_, path_, "new", 3).ok());
  EXPECT_EQ(Content(), "new");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(WholeFileTest, InterruptedCallsAreRepeated) {
  for (SysCall call : {SysCall::kMkstemp, SysCall::kWrite, SysCall::kFsync, SysCall::kRename,
                       SysCall::kOpen, SysCall::kSyncfs}) {
    fake_.Fail(call, EINTR, 2);
  }
  ASSERT_TRUE(WriteFileAtomically(&holder_, path_, "data", 4).ok());
  // Two interrupted attempts and the one that succeeds make three calls.
  EXPECT_EQ(fake_.count(SysCall::kMkstemp), 3);
  EXPECT_EQ(fake_.count(SysCall::kRename), 3);
  EXPECT_EQ(Content(), "data");
}

TEST_F(WholeFileTest, RetryRunsTheWriteExactlyTwice) {
  // The first attempt fails at its fsync and the second passes; each makes its own temporary file,
  // which is why mkstemp calls count the attempts.
  fake_.Fail(SysCall::kFsync, EIO);
  EXPECT_TRUE(WriteFileAtomicallyWithRetry(&holder_, path_, "x", 1).ok());
  EXPECT_EQ(fake_.count(SysCall::kMkstemp), 2);
  EXPECT_EQ(Content(), "x");

  fake_.FailAlways(SysCall::kRename, EIO);
  EXPECT_FALSE(WriteFileAtomicallyWithRetry(&holder_, path_, "y", 1).ok());
  // Two more attempts take the count from 2 to 4; a third try would make it 5.
  EXPECT_EQ(fake_.count(SysCall::kMkstemp), 4);
  fake_.Fail(SysCall::kRename, 0, 0);
  EXPECT_EQ(Content(), "x");
  EXPECT_EQ(EntryCount(), 1);
}

TEST_F(WholeFileTest, ReadWholeFileCodes) {
  std::string out = "stale";
  Status missing = ReadWholeFile(&holder_, root_ + "/none", &out);
  EXPECT_EQ(missing.canonical_code(), kCodeNotFound);
  EXPECT_EQ(missing.logged_code(), 0);

  ASSERT_TRUE(WriteFileAtomically(&holder_, path_, "", 0).ok());
  // An empty file has nothing to read, so the old content must be cleared rather than overwritten.
  out = "stale";
  ASSERT_TRUE(ReadWholeFile(&holder_, path_, &out).ok());
  EXPECT_EQ(out, "");

  const std::string data(70000, 'q');
  ASSERT_TRUE(WriteFileAtomically(&holder_, path_, data.data(), data.size()).ok());
  // 70000 bytes at 1000 a transfer take 70 reads, so a short read must not pass for the end of the
  // file.
  fake_.LimitTransfer(1000);
  ASSERT_TRUE(ReadWholeFile(&holder_, path_, &out).ok());
  EXPECT_EQ(out, data);
  fake_.LimitTransfer(0);

  struct Case {
    SysCall call;
    int error;
  } failures[] = {{SysCall::kOpen, EACCES}, {SysCall::kFstat, EIO}, {SysCall::kPread, EIO},
                  {SysCall::kClose, EIO}};
  // The faults strike different calls but give the same code. A failing close counts too, even
  // though the bytes have been read by then.
  for (const Case& c : failures) {
    fake_.Fail(c.call, c.error);
    Status status = ReadWholeFile(&holder_, path_, &out);
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(status.logged_code(), 0);
  }
}

// The readers of the stores' files open through OpenFileForReading: a regular file is handed
// out, anything else refused without waiting for a FIFO's writer.
TEST_F(WholeFileTest, ReadersTakeOnlyRegularFiles) {
  ASSERT_TRUE(WriteFileAtomically(&holder_, path_, "stored", 6).ok());
  ASSERT_TRUE(fs::create_directory(root_ + "/directory"));
  Fifo fifo(root_ + "/fifo");
  ASSERT_FALSE(fifo.path().empty());
  const struct {
    const char* what;
    std::string directory;
    std::string name;
    int error;  // 0: read
  } cases[] = {
      {"a regular file", root_, "store.data", 0},
      {"a FIFO without writer", root_, "fifo", kNotRegularFileError},
      {"a directory", root_, "directory", kNotRegularFileError},
      {"a character device", "/dev", "zero", kNotRegularFileError},
      {"a missing file", root_, "missing", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.directory + "/" + c.name;
    int error = 0;
    Status whole;
    std::string out;
    std::unique_ptr<ReadableFile> file;
    // Opening a FIFO for reading normally waits for a writer, so a reader that blocks is caught
    // here instead of hanging the test. All three ways of reading are tried on each path.
    EXPECT_TRUE(fifo.ReturnsUnaided([&] {
      const int fd = OpenFileForReading(&holder_, path.c_str());
      // errno is saved at once, since the calls that follow can change it.
      error = fd < 0 ? errno : 0;
      if (fd >= 0) {
        EXPECT_EQ(CloseFile(&holder_, fd), 0);
      }
      whole = ReadWholeFile(&holder_, path, &out);
      file = LocalDirectory(c.directory, &holder_).OpenForRead(c.name);
    }));
    EXPECT_EQ(error, c.error);
    // Only a missing file has a code of its own; a path that is not a regular file ends in
    // kCodeFailure like other errors.
    EXPECT_EQ(whole.canonical_code(),
              c.error == 0 ? kCodeOk : c.error == ENOENT ? kCodeNotFound : kCodeFailure);
    EXPECT_EQ(out, c.error == 0 ? "stored" : "");
    EXPECT_EQ(file != nullptr, c.error == 0);
  }
}

TEST_F(WholeFileTest, OpeningForReadingClosesWhatItRefuses) {
  ASSERT_TRUE(WriteFileAtomically(&holder_, path_, "stored", 6).ok());
  // Two interrupted fstat calls have to be repeated, not reported, so the open still succeeds.
  fake_.Fail(SysCall::kFstat, EINTR, 2);
  const int fd = OpenFileForReading(&holder_, path_.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(CloseFile(&holder_, fd), 0);
  for (SysCall call : {SysCall::kFstat, SysCall::kFcntl}) {
    // Here the file is already open when the check on it fails, so one more close shows that the
    // descriptor was not leaked. errno must still be EIO afterwards, whatever the close did.
    const int closes = fake_.count(SysCall::kClose);
    fake_.Fail(call, EIO);
    EXPECT_EQ(OpenFileForReading(&holder_, path_.c_str()), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(fake_.count(SysCall::kClose), closes + 1);
  }
}

TEST_F(WholeFileTest, RandomBytes) {
  StatusOr<std::string> a = ReadRandomBytes(&holder_);
  StatusOr<std::string> b = ReadRandomBytes(&holder_);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(a.value().size(), 16u);
  // Two draws of 16 random bytes are equal by chance once in 2^128 times.
  EXPECT_NE(a.value(), b.value());
  fake_.Fail(SysCall::kOpen, ENOENT);
  EXPECT_FALSE(ReadRandomBytes(&holder_).ok());
  // This time the device opens and the read fails.
  fake_.Fail(SysCall::kPread, EIO);
  EXPECT_FALSE(ReadRandomBytes(&holder_).ok());
}

TEST(SystemCallsTest, DefaultHolderIsSharedAndReplaceable) {
  SystemCalls::Holder* holder = SystemCalls::Default();
  EXPECT_EQ(holder, SystemCalls::Default());
  FaultInjectingSystemCalls fake;
  {
    // The holder is shared by the whole process, so the fake must be in place for this block only.
    // The open count staying at 1 after it shows that the later read no longer goes through the
    // fake.
    FaultInjectingSystemCalls::Installed installed(&fake, holder);
    fake.Fail(SysCall::kOpen, EMFILE);
    EXPECT_FALSE(ReadRandomBytes(SystemCalls::Default()).ok());
    EXPECT_EQ(fake.count(SysCall::kOpen), 1);
  }
  EXPECT_TRUE(ReadRandomBytes(SystemCalls::Default()).ok());
  EXPECT_EQ(fake.count(SysCall::kOpen), 1);
}

}  // namespace
}  // namespace zud
