/*
 * Runs LocalDirectory against a real temporary directory and checks the outcome on disk with stat,
 * std::filesystem and plain streams, which do not pass through the fake. The directory under test
 * gets its system calls from a holder around the fixture's fake, so a test can queue an errno for
 * one kind of call, cap the transfer size, and count calls. Faults must be queued before the
 * operation they are meant to hit. GoogleTest builds a new fixture for each test, so counts,
 * faults and the root start fresh.
 */
#include "offline/common/io/local_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/retrying_calls.h"

namespace zud {
namespace {

namespace fs = std::filesystem;

class LocalDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "zud_dir_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the writable string, and root_ may only be
    // taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    dir_ = std::make_unique<LocalDirectory>(root_, &holder_);
  }
  // Cleanup goes through std::filesystem, so a fault still queued in the fake cannot disturb it.
  void TearDown() override { fs::remove_all(root_); }

  void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file when
    // this returns.
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file reads as "", the same as an empty one.
  std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Declared in order of use: holder_ points at fake_ and dir_ at holder_, so destruction in
  // reverse order drops dir_ first.
  FaultInjectingSystemCalls fake_;
  SystemCalls::Holder holder_{&fake_};
  std::string root_;
  std::unique_ptr<LocalDirectory> dir_;
};

TEST_F(LocalDirectoryTest, CreateDirectoryMakesEveryParentWithMode0700) {
  // Empty and "." components drop out and ".." cancels "c", which leaves a/b/d; "c" must not be
  // created on the way.
  ASSERT_TRUE(dir_->CreateDirectory("a//b/./c/../d/"));
  struct stat st;
  for (const char* p : {"/a", "/a/b", "/a/b/d"}) {
    ASSERT_EQ(::stat((root_ + p).c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_FALSE(fs::exists(root_ + "/a/b/c"));
  EXPECT_TRUE(dir_->CreateDirectory("a/b"));  // already there
  WriteText(root_ + "/plain", "x");
  // An existing directory counts as success, but an existing plain file of that name does not.
  EXPECT_FALSE(dir_->CreateDirectory("plain"));
}

TEST_F(LocalDirectoryTest, RefusesNamesThatLeaveTheRoot) {
  // The file is a sibling of the root, named after the root's unique last component so that
  // parallel runs do not collide. TearDown does not reach it, so the test removes it itself.
  WriteText(root_ + "/../outside_" + fs::path(root_).filename().string(), "keep");
  const std::string outside = "../outside_" + fs::path(root_).filename().string();
  // Calls on a single file take one plain component, so even "a/b", which stays below the root, is
  // refused.
  for (const std::string& name : {outside, std::string("/etc/passwd"), std::string("a/b"),
                                  std::string(".."), std::string("")}) {
    SCOPED_TRACE(name);
    // Cleared so that an EINVAL left by an earlier round cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(dir_->OpenForRead(name), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(dir_->OpenForWrite(name, LocalDirectory::kTruncate), nullptr);
    if (!name.empty()) {
      EXPECT_FALSE(dir_->Exists(name));  // the empty name is the root itself
    }
    EXPECT_FALSE(dir_->DeleteFile(name));
    EXPECT_FALSE(dir_->Rename("x", name));
    EXPECT_FALSE(dir_->GetFileSize(name).ok());
  }
  // Calls on directories do accept nested names, but not ones that end above the root: in
  // "a/../.." the first ".." cancels "a" and the second climbs out.
  for (const std::string& name : {outside, std::string("/tmp"), std::string("a/../..")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir_->Subdirectory(name), nullptr);
    EXPECT_FALSE(dir_->CreateDirectory(name));
    EXPECT_FALSE(dir_->DeleteRecursively(name));
    EXPECT_FALSE(dir_->SyncDirectory(name).ok());
  }
  // Four absolute names that are no file directly in the root: one climbs out, one is nested, one
  // merely shares the root's text as a prefix, and one is the root itself.
  for (const std::string& name : {root_ + "/../x", root_ + "/a/b", root_ + "x", root_}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir_->OpenForWrite(name, LocalDirectory::kTruncate), nullptr);
  }
  EXPECT_FALSE(dir_->CreateDirectory(root_ + "x/y"));
  EXPECT_FALSE(dir_->CreateDirectory(root_ + "/../y"));
  EXPECT_EQ(ReadText(root_ + "/" + outside), "keep");
  fs::remove(root_ + "/" + outside);
}

TEST_F(LocalDirectoryTest, AcceptsAbsoluteNamesOfTheSamePlaces) {
  EXPECT_TRUE(dir_->CreateDirectory(root_));
  EXPECT_TRUE(dir_->CreateDirectory(root_ + "/x//y/"));
  EXPECT_TRUE(fs::is_directory(root_ + "/x/y"));
  // The returned file is destroyed at the end of the statement, leaving an empty "index" for the
  // Exists check.
  ASSERT_NE(dir_->OpenForWrite(root_ + "/index", LocalDirectory::kTruncate), nullptr);
  EXPECT_TRUE(dir_->Exists(root_ + "/./index"));
  EXPECT_TRUE(dir_->Exists(""));
  EXPECT_TRUE(dir_->SyncDirectory(root_).ok());
  EXPECT_TRUE(dir_->DeleteRecursively(root_ + "/x"));
  EXPECT_FALSE(fs::exists(root_ + "/x"));
}

TEST_F(LocalDirectoryTest, OpenForWriteTruncatesOrAppendsWithMode0600) {
  {
    // There is no Close here: leaving the block destroys the file, and the append below must find
    // the five bytes in place.
    auto file = dir_->OpenForWrite("f", LocalDirectory::kTruncate);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("hello", 5).ok());
  }
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    auto file = dir_->OpenForWrite("f", LocalDirectory::kAppend);
    ASSERT_TRUE(file->Write(" world", 6).ok());
    EXPECT_TRUE(file->Close().ok());
    // A second Close reports success again, while a Write after Close fails.
    EXPECT_TRUE(file->Close().ok());
    EXPECT_FALSE(file->Write("x", 1).ok());
  }
  EXPECT_EQ(ReadText(root_ + "/f"), "hello world");
  // Opening alone empties the file; nothing is written.
  dir_->OpenForWrite("f", LocalDirectory::kTruncate);
  EXPECT_EQ(ReadText(root_ + "/f"), "");
  EXPECT_EQ(dir_->OpenForWrite("f", 2), nullptr);
}

TEST_F(LocalDirectoryTest, ReadableFileReadsExactRanges) {
  WriteText(root_ + "/r", "0123456789");
  auto file = dir_->OpenForRead("r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 10);
  char buf[10];
  // A range may end exactly at the size of 10, as {0, 10} and {9, 1} do, while {1, 10} would end
  // at 11. An empty range is fine at offset 3.
  struct Case {
    int64_t offset;
    int64_t n;
    bool ok;
  } cases[] = {{0, 10, true}, {9, 1, true}, {3, 0, true}, {1, 10, false},
               {10, 1, false}, {-1, 1, false}, {0, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(file->Read(c.offset, c.n, buf).ok(), c.ok) << c.offset << "," << c.n;
  }
  ASSERT_TRUE(file->Read(4, 3, buf).ok());
  EXPECT_EQ(std::string(buf, 3), "456");
  std::unique_ptr<MemBlock> block = file->ReadRange(2, 5);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block->data(), block->length()), "23456");
  // 6 + 5 is 11, past the end: the result is null, not a shortened block.
  EXPECT_EQ(file->ReadRange(6, 5), nullptr);
  EXPECT_TRUE(ByteSource::RangeInBounds(file.get(), 9, 1));
  // The offset itself must lie below the size, even for an empty range.
  EXPECT_FALSE(ByteSource::RangeInBounds(file.get(), 10, 0));
  EXPECT_EQ(dir_->OpenForRead("missing"), nullptr);
}

TEST_F(LocalDirectoryTest, InterruptedCallsAreRepeatedAndShortTransfersCompleted) {
  // Two opens fail with EINTR and the third goes through, hence the count of 3.
  fake_.Fail(SysCall::kOpen, EINTR, 2);
  fake_.Fail(SysCall::kWrite, EINTR, 3);
  fake_.LimitTransfer(3);
  auto file = dir_->OpenForWrite("f", LocalDirectory::kTruncate);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fake_.count(SysCall::kOpen), 3);
  ASSERT_TRUE(file->Write("abcdefgh", 8).ok());
  EXPECT_EQ(fake_.count(SysCall::kWrite), 3 + 3);  // three interrupted, three of 3, 3, 2 bytes
  // Linux releases the descriptor even when close reports EINTR, so a repeat could close a number
  // that another thread has just been given.
  fake_.Fail(SysCall::kClose, EINTR);
  EXPECT_FALSE(file->Close().ok());
  EXPECT_EQ(fake_.count(SysCall::kClose), 1);  // close is never repeated
  fake_.Fail(SysCall::kPread, EINTR, 2);
  auto in = dir_->OpenForRead("f");
  char buf[8];
  ASSERT_TRUE(in->Read(0, 8, buf).ok());
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
  // EIO is not an interruption, so a single one fails the Write.
  fake_.Fail(SysCall::kWrite, EIO);
  auto again = dir_->OpenForWrite("g", LocalDirectory::kTruncate);
  EXPECT_FALSE(again->Write("x", 1).ok());
}

TEST_F(LocalDirectoryTest, DeleteRecursivelyRemovesTreeButNotLinkTargets) {
  ASSERT_TRUE(dir_->CreateDirectory("t/a/b"));
  ASSERT_TRUE(dir_->CreateDirectory("outside"));
  WriteText(root_ + "/t/a/b/f", "1");
  WriteText(root_ + "/t/top", "2");
  WriteText(root_ + "/outside/keep", "3");
  // The link sits inside the tree and points to a directory outside it; following it would delete
  // "keep".
  ASSERT_EQ(symlink((root_ + "/outside").c_str(), (root_ + "/t/a/link").c_str()), 0);
  ASSERT_TRUE(dir_->DeleteRecursively("t"));
  EXPECT_FALSE(fs::exists(root_ + "/t"));
  EXPECT_EQ(ReadText(root_ + "/outside/keep"), "3");
  // Deleting a tree that is already gone is a failure.
  EXPECT_FALSE(dir_->DeleteRecursively("t"));

  ASSERT_EQ(symlink((root_ + "/outside").c_str(), (root_ + "/l").c_str()), 0);
  // Here the name itself is a link: the link goes and its target stays.
  EXPECT_TRUE(dir_->DeleteRecursively("l"));
  EXPECT_FALSE(fs::is_symlink(root_ + "/l"));
  EXPECT_EQ(ReadText(root_ + "/outside/keep"), "3");
}

TEST_F(LocalDirectoryTest, DeleteRecursivelyStopsAtAFailingUnlink) {
  ASSERT_TRUE(dir_->CreateDirectory("t"));
  WriteText(root_ + "/t/f", "1");
  fake_.Fail(SysCall::kUnlink, EACCES);
  EXPECT_FALSE(dir_->DeleteRecursively("t"));
  // The errno of the failed unlink must survive whatever the walk does afterwards, so that the
  // caller sees the cause.
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(fs::exists(root_ + "/t/f"));
}

TEST_F(LocalDirectoryTest, EntryOperations) {
  WriteText(root_ + "/a", "abc");
  EXPECT_TRUE(dir_->Exists("a"));
  EXPECT_EQ(dir_->GetFileSize("a").value(), 3);
  EXPECT_FALSE(dir_->GetFileSize("zz").ok());
  ASSERT_TRUE(dir_->Rename("a", "b"));
  EXPECT_FALSE(dir_->Exists("a"));
  EXPECT_TRUE(dir_->DeleteFile("b"));
  EXPECT_FALSE(dir_->DeleteFile("b"));
  ASSERT_TRUE(dir_->CreateDirectory("d"));
  WriteText(root_ + "/d/x", "1");
  EXPECT_FALSE(dir_->DeleteDirectory("d"));  // not empty
  auto sub = dir_->Subdirectory("d");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->path(), root_ + "/d");
  EXPECT_TRUE(sub->DeleteFile("x"));
  EXPECT_TRUE(dir_->DeleteDirectory("d"));
  // PathOf only builds a path: an absolute name comes back unchanged, even one outside the root
  // that the opening calls refuse.
  EXPECT_EQ(dir_->PathOf("/abs"), "/abs");
  EXPECT_EQ(LocalDirectory(root_ + "/", &holder_).PathOf("n"), root_ + "/n");
}

TEST_F(LocalDirectoryTest, SyncDirectoryFallsBackToSyncWithoutSyncfs) {
  // ENOSYS means that the kernel lacks syncfs, the one case here that falls back to sync.
  fake_.Fail(SysCall::kSyncfs, ENOSYS);
  EXPECT_TRUE(dir_->SyncDirectory("").ok());
  EXPECT_EQ(fake_.count(SysCall::kSync), 1);
  fake_.Fail(SysCall::kSyncfs, EINTR);
  EXPECT_TRUE(dir_->SyncDirectory("").ok());
  fake_.Fail(SysCall::kSyncfs, EIO);
  EXPECT_FALSE(dir_->SyncDirectory("").ok());
  // Still 1: EINTR repeated syncfs and EIO was reported, neither using the fallback.
  EXPECT_EQ(fake_.count(SysCall::kSync), 1);
  WriteText(root_ + "/a", "1");
  fake_.Fail(SysCall::kSyncfs, EIO);
  EXPECT_FALSE(dir_->Rename("a", "b"));  // renamed, but the sync failed
  EXPECT_TRUE(dir_->Exists("b"));
}

}  // namespace
}  // namespace zud
