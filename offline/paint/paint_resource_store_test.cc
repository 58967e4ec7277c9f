// The resource archive store: choosing the archive that serves a name, the entry search, the
// stored forms of resources and their refusals, storing, committing and deleting archives, and
// the list file's load.
#include "offline/paint/paint_resource_store.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/testing/paint_resource_files.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_zud_offline::paint::PaintResourceArchive;
using ::lumo_zud_offline::paint::PaintResourceArchiveList;

// The size of the blocks in which a download's payload is read.
constexpr size_t kArchiveBlock = ResourceReader::kBufferSize;

// Tests use this to find an archive's file by its id. A failed encoding is only recorded as a test
// failure, so the helper still returns whatever `name` then holds.
std::string FileNameOf(const std::string& id) {
  std::string name;
  EXPECT_TRUE(Base32EncodeChecked(id, &name).ok());
  return name;
}

// Keeps the list's order and any duplicates, so comparing the result with a vector checks position
// and count as well as membership.
std::vector<std::string> Names(const ::zud::RepeatedPtrField<PaintResourceArchive>& list) {
  std::vector<std::string> names;
  for (const PaintResourceArchive& a : list) names.push_back(a.name());
  return names;
}

// Runs a real store over a temporary directory. The directory object, the store and the download
// readers share `holder_`, so a fault installed there can hit any of the three, and the counts in
// a fault plan must allow for calls made by the others.
class PaintResourceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Reopen(); }

  // A fresh store over the same directory, as after a restart.
  void Reopen() {
    primary_ = std::make_unique<LocalDirectory>(dir_.path(), &holder_);
    store_ = std::make_unique<PaintResourceStore>(primary_.get(), &holder_);
  }

  // AddArchive of a plain download of `archive`.
  Status Add(const std::string& id, const PaintArchive& archive, ResourceFileSpec spec = {}) {
    // The optional `spec` shapes the download wrapped around the archive; the archive itself is
    // left as it was, so a test can add the same one repeatedly.
    const ResourceFile file = ArchiveResourceFile(archive, std::move(spec));
    return AddFile(id, file);
  }
  Status AddFile(const std::string& id, const ResourceFile& file) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function returning Status. Each download overwrites the same file, which works
    // because its reader is gone when this call returns.
    EXPECT_TRUE(downloads_.WriteFile("download", file.bytes));
    std::unique_ptr<ResourceReader> reader =
        ResourceReader::Create(downloads_.PathOf("download"), "", file.verification, &holder_);
    return store_->AddArchive(id, reader.get());
  }
  // Commit takes every pending archive with it, not just this one. When the add fails, nothing is
  // committed.
  Status AddAndCommit(const std::string& id, const PaintArchive& archive) {
    ZUD_RETURN_IF_ERROR(Add(id, archive));
    return store_->Commit();
  }

  // The fetched bytes, or "error C/D".
  std::string Fetch(const std::string& name, const std::string& set_name = "") {
    // Folding errors into the string lets a table hold bytes and failures in one column: "error
    // 5/1056" is canonical code 5 with detail 1056. Test resources must therefore not start with
    // "error ".
    StatusOr<std::string> bytes = store_->FetchResource(name, set_name);
    if (bytes.ok()) return bytes.value();
    return "error " + std::to_string(bytes.canonical_code()) + "/" +
           std::to_string(bytes.logged_code());
  }

  // Reads the file and not the store's memory, so a test can tell the two apart. It needs a list
  // to have been written already: a missing file is a test failure, not an empty list.
  PaintResourceArchiveList ListOnDisk() {
    PaintResourceArchiveList list;
    std::string bytes;
    EXPECT_TRUE(dir_.ReadFile(PaintResourceStore::kListFileName, &bytes));
    EXPECT_TRUE(list.ParseFromString(bytes));
    return list;
  }

  // Every name in the directory counts, including the list file and a left over ".tmp" file, so an
  // exact comparison also shows that nothing extra was left behind.
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Members are destroyed in reverse order, so at teardown the store goes before the directory
  // object and the holder it borrows.
  TempDirectory dir_;
  // Downloads live in a directory of their own, so that Files() shows only what is in the store's
  // directory.
  TempDirectory downloads_;
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
  std::unique_ptr<LocalDirectory> primary_;
  std::unique_ptr<PaintResourceStore> store_;
};

TEST_F(PaintResourceStoreTest, ChoosesTheServingArchive) {
  // The first set and version belong to archive A, the second to B. With versions 9 and 3 in set
  // "base", asking without a set gives A, since 9 is greater, while asking for "base" gives B,
  // since it was committed last and versions do not count there.
  const struct {
    const char* name;
    std::string first_set, second_set;
    uint64_t first_version, second_version;
    std::string asked_set;
    std::string served;
  } cases[] = {
      {"greater version, no set", "base", "base", 3, 9, "", "from B"},
      {"last of the named set", "base", "base", 3, 9, "base", "from B"},
      {"last of the set despite its version", "base", "base", 9, 3, "base", "from B"},
      {"greater version first", "base", "base", 9, 3, "", "from A"},
      {"equal versions: the first", "p", "q", 5, 5, "", "from A"},
      {"the named set only", "p", "q", 5, 5, "q", "from B"},
      {"an unknown set", "p", "q", 5, 5, "r", "error 5/1056"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A is committed before B, which fixes the list order that "first" and "last" in the cases
    // refer to.
    ASSERT_TRUE(
        AddAndCommit("A", BuildArchive(c.first_set, c.first_version, {{"x", "from A"}})).ok());
    ASSERT_TRUE(
        AddAndCommit("B", BuildArchive(c.second_set, c.second_version, {{"x", "from B"}})).ok());
    EXPECT_EQ(Fetch("x", c.asked_set), c.served);
    // HasResource has to agree with the fetch: it is false just where the fetch finds no archive.
    EXPECT_EQ(store_->HasResource("x", c.asked_set).value(), c.served != "error 5/1056");
    // Both ids must be unlisted before the next case. Otherwise its adds would meet archives
    // already listed and keep the old sets and versions.
    ASSERT_TRUE(store_->DeleteArchives({"A", "B"}).ok());
  }
}

TEST_F(PaintResourceStoreTest, FindsEntriesByExactName) {
  // The entries are given out of order on purpose. The two assertions below check that the builder
  // sorted them to "ab", "abc", "b", which the binary search relies on.
  const PaintArchive archive = BuildArchive("s", 1, {{"b", "B"}, {"abc", "ABC"}, {"ab", "AB"}});
  ASSERT_EQ(archive.description.entries(0).name(), "ab");
  ASSERT_EQ(archive.description.entries(2).name(), "b");
  const struct {
    std::string name;
    bool found;
  } cases[] = {{"abc", true}, {"ab", true}, {"b", true}, {"a", false},
               {"abcd", false}, {"", false}, {"c", false}, {"\xff", false}};
  // The absent names cover the places where a search can end: "" and "a" before the first entry,
  // "abcd" between "abc" and "b", and "c" and "\xff" after the last in byte order.
  for (const auto& c : cases) {
    const auto* entry = PaintResourceStore::FindEntry(archive.description, c.name);
    EXPECT_EQ(entry != nullptr, c.found) << c.name;
    if (entry != nullptr) {
      EXPECT_EQ(entry->name(), c.name);
    }
  }
  ASSERT_TRUE(AddAndCommit("id", archive).ok());
  EXPECT_EQ(Fetch("abc"), "ABC");
  EXPECT_EQ(Fetch("a"), "error 5/1056");
}

// Each case bends the description of the compressed entry "zz" while the stored bytes stay good.
// Adding 1 << 30 to the size of 20000 gives 1073761824, which still fits 32 bits but is far more
// than so short a ZLIB stream can inflate to.
TEST_F(PaintResourceStoreTest, ServesStoredFormsAndRefusesBrokenEntries) {
  const std::string big(20000, 'z');
  const struct {
    const char* name;
    int64_t size_change;       // added to a ZLIB entry's size
    int compression_override;  // raw compression value written instead, or -1
    int64_t offset_change;     // added to the entry's offset
    std::string result;
  } cases[] = {
      {"inflated exactly", 0, -1, 0, big},
      {"size below the inflated length", -1, -1, 0, "error 2/1055"},
      {"size above the inflated length", 1, -1, 0, "error 2/1055"},
      {"size past what the bytes can inflate to", 1 << 30, -1, 0, "error 2/1055"},
      {"unknown compression 2", 0, 2, 0, "error 2/1055"},
      {"entry reaching past the file", 0, -1, 5, "error 2/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaintArchive archive = BuildArchive("s", 1, {{"plain", "PLAIN"}, {"zz", big, true}});
    // Entry 1 is "zz", as "plain" sorts before it. Its bytes are also the last in the file, so
    // moving its offset by 5 makes it end past the file's end.
    auto* entry = archive.description.mutable_entries(1);
    entry->set_size(static_cast<uint32_t>(entry->size() + c.size_change));
    entry->set_offset(static_cast<uint32_t>(entry->offset() + c.offset_change));
    if (c.compression_override >= 0) {
      // The typed setter is meant for known enum values, so the field is written in wire form
      // instead: the tag 4 << 3 = 32 means field 4 as a varint, and the next byte is its value.
      // One byte is enough only for values below 128.
      entry->clear_compression();
      entry->mutable_unknown_fields()->push_back(static_cast<char>(4 << 3));
      entry->mutable_unknown_fields()->push_back(static_cast<char>(c.compression_override));
    }
    const std::string id = std::string("id ") + c.name;
    // Adding and committing succeed even with a bad entry; the entry is judged when it is fetched.
    ASSERT_TRUE(AddAndCommit(id, archive).ok());
    EXPECT_EQ(Fetch("zz", "s"), c.result);
    // A bad entry fails alone: its neighbour in the same archive is still served.
    EXPECT_EQ(Fetch("plain", "s"), "PLAIN");
    ASSERT_TRUE(store_->DeleteArchives({id}).ok());
  }
}

TEST_F(PaintResourceStoreTest, RefusesArchivesWithoutDescription) {
  PaintArchive no_set = BuildArchive("", 1, {{"x", "X"}});
  EXPECT_EQ(Add("a", no_set).logged_code(), kPaintArchiveWithoutSet);
  EXPECT_EQ(AddFile("b", TypedResourceFile(6, "bytes")).logged_code(),
            kPaintNoArchiveDescription);
  EXPECT_EQ(AddFile("c", TypedResourceFile(-1, "bytes")).logged_code(),
            kPaintNoArchiveDescription);
  // The description here is intact, so this download gets past the header checks and fails only
  // while its payload is read.
  ResourceFile broken = ArchiveResourceFile(BuildArchive("s", 1, {{"x", "X"}}));
  broken.bytes.back() ^= 1;  // fails its block digest
  EXPECT_TRUE(AddFile("d", broken).IsError());
  // Neither an archive, a ".tmp" file nor a list may remain, as no refused archive was ever
  // listed.
  EXPECT_EQ(Files(), std::set<std::string>{});
}

TEST_F(PaintResourceStoreTest, PendingArchivesAppearOnCommit) {
  const PaintArchive archive = BuildArchive("s", 1, {{"x", "X"}});
  ASSERT_TRUE(Add("id", archive).ok());
  ASSERT_TRUE(Add("id", archive).ok());  // listed already: nothing changes
  // The archive already has its final name before the commit; what keeps it hidden is its place in
  // the pending list, not its file.
  EXPECT_EQ(Files(), (std::set<std::string>{FileNameOf("id"), PaintResourceStore::kListFileName}));
  EXPECT_FALSE(store_->HasResource("x", "").value());
  EXPECT_EQ(Fetch("x"), "error 5/1056");
  EXPECT_EQ(Names(ListOnDisk().pending_archives()), std::vector<std::string>{"id"});
  EXPECT_EQ(ListOnDisk().archives_size(), 0);

  // A restart keeps it pending.
  Reopen();
  EXPECT_FALSE(store_->HasResource("x", "").value());
  ASSERT_TRUE(store_->Commit().ok());
  EXPECT_TRUE(store_->HasResource("x", "").value());
  EXPECT_EQ(Names(ListOnDisk().archives()), std::vector<std::string>{"id"});
  EXPECT_EQ(ListOnDisk().pending_archives_size(), 0);
  // Adding a committed archive again must not list it as pending too, or the next commit would
  // list it twice.
  ASSERT_TRUE(Add("id", archive).ok());
  EXPECT_EQ(store_->archive_list().archives_size(), 1);
  EXPECT_EQ(store_->archive_list().pending_archives_size(), 0);
}

// A file can exist unlisted when a run stops after the archive's rename but before the list is
// written. Its content is then not relied on, even though the name matches.
TEST_F(PaintResourceStoreTest, AnUnlistedFileIsWrittenAgainAndListed) {
  ASSERT_TRUE(dir_.WriteFile(FileNameOf("id"), "left over"));
  ASSERT_TRUE(AddAndCommit("id", BuildArchive("s", 1, {{"x", "fresh"}})).ok());
  EXPECT_EQ(Fetch("x"), "fresh");
  EXPECT_EQ(Names(ListOnDisk().archives()), std::vector<std::string>{"id"});
}

TEST_F(PaintResourceStoreTest, AFailedCommitKeepsTheArchivesPending) {
  ASSERT_TRUE(Add("id", BuildArchive("s", 1, {{"x", "X"}})).ok());
  FaultInjectingSystemCalls fake;
  // The list write creates its temporary file with mkstemp. Two failures are armed so that a
  // second attempt within the same commit would fail as well.
  fake.Fail(SysCall::kMkstemp, ENOSPC, 2);
  {
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    EXPECT_TRUE(store_->Commit().IsError());
  }
  // Memory and disk must tell the same story after the failure: the archive is pending in both,
  // and the second commit needs no new download.
  EXPECT_FALSE(store_->HasResource("x", "").value());
  EXPECT_EQ(store_->archive_list().pending_archives_size(), 1);
  EXPECT_EQ(ListOnDisk().pending_archives_size(), 1);
  ASSERT_TRUE(store_->Commit().ok());
  EXPECT_EQ(Fetch("x"), "X");
}

TEST_F(PaintResourceStoreTest, WritingFaults) {
  const struct {
    const char* name;
    SysCall call;
    int times;
    int skip;
    int detail;
  } cases[] = {
      {"the .tmp file cannot be opened", SysCall::kOpen, 1, 2, kPaintArchiveTemporaryUnopenable},
      {"a write fails", SysCall::kWrite, 1, 0, kPaintArchiveWriteFailed},
      {"the fsync fails", SysCall::kFsync, 1, 0, kPaintArchiveWriteFailed},
      {"both renames fail", SysCall::kRename, 2, 0, kPaintArchiveRenameFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultInjectingSystemCalls fake;
    fake.Fail(c.call, EIO, c.times, c.skip);
    Status status;
    {
      FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
      status = Add("id", BuildArchive("s", 1, {{"x", "X"}}));
    }
    EXPECT_EQ(status.logged_code(), c.detail);
    // Nothing may be listed after a failure. This also gives the next case the same empty start,
    // so its add stores a new archive and does not compare with an old one.
    EXPECT_TRUE(store_->IsEmpty());
    std::set<std::string> files = Files();
    files.erase(FileNameOf("id") + ".tmp");  // a failed rename leaves it
    EXPECT_EQ(files, std::set<std::string>{});
  }
  // One rename failing is retried.
  FaultInjectingSystemCalls fake;
  // The single failure is used up by the archive's first rename, so the second try and the later
  // list writes go through.
  fake.Fail(SysCall::kRename, EIO, 1);
  FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
  ASSERT_TRUE(AddAndCommit("id", BuildArchive("s", 1, {{"x", "X"}})).ok());
  EXPECT_EQ(Fetch("x"), "X");
}

TEST_F(PaintResourceStoreTest, DeletesArchivesFromBothLists) {
  ASSERT_TRUE(AddAndCommit("a", BuildArchive("s", 1, {{"x", "A"}})).ok());
  ASSERT_TRUE(AddAndCommit("b", BuildArchive("s", 2, {{"x", "B"}})).ok());
  ASSERT_TRUE(Add("c", BuildArchive("s", 3, {{"x", "C"}})).ok());
  // Covers three kinds of id in one call: "b" is committed but its file is already gone, "c" is
  // only pending, and "unknown" is in neither list. None of them is an error.
  ASSERT_TRUE(std::filesystem::remove(dir_.PathOf(FileNameOf("b"))));
  ASSERT_TRUE(store_->DeleteArchives({"b", "c", "unknown"}).ok());
  EXPECT_EQ(Names(store_->archive_list().archives()), std::vector<std::string>{"a"});
  EXPECT_EQ(store_->archive_list().pending_archives_size(), 0);
  EXPECT_EQ(Names(ListOnDisk().archives()), std::vector<std::string>{"a"});
  EXPECT_EQ(Files(), (std::set<std::string>{FileNameOf("a"), PaintResourceStore::kListFileName}));
  // "B" had the greater version, so "A" can only be served once the other archive has really left
  // the list.
  EXPECT_EQ(Fetch("x"), "A");

  // A file that cannot be deleted keeps its archive listed.
  FaultInjectingSystemCalls fake;
  fake.Fail(SysCall::kUnlink, EACCES);
  {
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    EXPECT_EQ(store_->DeleteArchives({"a"}).logged_code(), kPaintArchiveNotDeleted);
  }
  EXPECT_EQ(Names(ListOnDisk().archives()), std::vector<std::string>{"a"});
  // The archive is still listed, so the missing file gives 1054 and not the 1056 of a resource
  // that no archive holds.
  ASSERT_TRUE(std::filesystem::remove(dir_.PathOf(FileNameOf("a"))));
  EXPECT_EQ(Fetch("x"), "error 2/1054");
}

TEST_F(PaintResourceStoreTest, LoadingTheListFile) {
  ASSERT_TRUE(AddAndCommit("a", BuildArchive("s", 1, {{"x", "A"}})).ok());
  // The archive file is the single byte "A". Naming "a" twice counts it twice, and the unlisted
  // "b" adds nothing, which gives 2.
  EXPECT_EQ(store_->CommittedArchiveBytes({"a", "a", "b"}).value(), 2 * 1);

  // A read failure fails the call and is tried again; it is no failed load.
  Reopen();
  FaultInjectingSystemCalls fake;
  fake.Fail(SysCall::kOpen, EIO);
  {
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    EXPECT_TRUE(store_->HasResource("x", "").status().IsError());
  }
  EXPECT_FALSE(store_->LoadFailed());
  EXPECT_TRUE(store_->HasResource("x", "").value());

  // A list that does not parse is a failed load: its archives are unknown, not absent, until
  // a list is written over it.
  ASSERT_TRUE(dir_.WriteFile(PaintResourceStore::kListFileName, "\x0a\x05\x0a"));
  Reopen();
  EXPECT_EQ(store_->HasResource("x", "").status().logged_code(), kPaintArchiveListUnparsable);
  EXPECT_EQ(Fetch("x"), "error 2/1053");
  EXPECT_TRUE(store_->LoadFailed());
  // Reset ends the refusal for this store object, so "x" is now simply absent. It writes nothing,
  // so the store reopened below meets the same unparsable file again.
  store_->Reset();
  EXPECT_TRUE(store_->IsEmpty());
  EXPECT_EQ(Fetch("x"), "error 5/1056");
  Reopen();
  // Adding works in spite of the bad file, and its list write replaces that file. From then on
  // lookups answer again, and "x" is reported absent.
  ASSERT_TRUE(Add("b", BuildArchive("s", 1, {{"y", "B"}})).ok());
  EXPECT_EQ(Fetch("x"), "error 5/1056");
  ASSERT_TRUE(store_->Commit().ok());
  EXPECT_EQ(Fetch("y"), "B");
}

// A damaged file of a listed archive read over several blocks of the download: the repaired
// file is the payload exactly, wherever the damage begins.
TEST_F(PaintResourceStoreTest, RepairsAListedArchiveFileFromWhereItDiffers) {
  // Two and a half blocks, so the payload spans three reads. The pattern below repeats every 251
  // bytes, so a block copied to the wrong offset shows up unless the shift is a multiple of 251.
  std::string big(5 * kArchiveBlock / 2, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
  const PaintArchive archive = BuildArchive("s", 1, {{"a", "A"}, {"big", big}});
  const struct {
    const char* name;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"a byte flipped in the first block", [](std::string* b) { (*b)[10] ^= 1; }},
      {"a byte flipped in the last block", [](std::string* b) { (*b)[b->size() - 10] ^= 1; }},
      {"cut after the first block", [](std::string* b) { b->resize(kArchiveBlock + 5); }},
      {"a byte appended", [](std::string* b) { b->push_back('!'); }},
      {"deleted", nullptr},
  };
  ASSERT_TRUE(AddAndCommit("id", archive).ok());
  // The repair keeps the stored blocks before the first difference and takes the rest from the
  // download. A flip in the first block keeps nothing, one in the last block keeps two blocks, and
  // the cut file keeps one, its 5 further bytes being too few to match. The appended byte leaves
  // every block equal, so only the file's length gives it away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = archive.bytes;
    if (c.damage != nullptr) {
      c.damage(&bytes);
      ASSERT_TRUE(dir_.WriteFile(FileNameOf("id"), bytes));
    } else {
      ASSERT_TRUE(std::filesystem::remove(dir_.PathOf(FileNameOf("id"))));
    }
    ASSERT_TRUE(Add("id", archive).ok());
    ASSERT_TRUE(dir_.ReadFile(FileNameOf("id"), &bytes));
    // Compared inside EXPECT_TRUE so that a failure does not print several blocks of binary data.
    EXPECT_TRUE(bytes == archive.bytes);
    EXPECT_TRUE(Fetch("big") == big);
  }
  EXPECT_EQ(Files(), (std::set<std::string>{FileNameOf("id"), PaintResourceStore::kListFileName}));
}

// A download of a listed archive reads its payload against the stored file and writes nothing
// when they agree; a broken download or one describing another archive leaves the file as it is.
TEST_F(PaintResourceStoreTest, AListedArchiveFileIsReplacedOnlyByItsOwnPayload) {
  const PaintArchive archive = BuildArchive("s", 1, {{"x", "stored"}});
  ASSERT_TRUE(AddAndCommit("id", archive).ok());
  const std::set<std::string> files = Files();
  {
    FaultInjectingSystemCalls fake;
    // Archive files are put in place by a rename, so with every rename failing the add can succeed
    // only if it does not rewrite the file.
    fake.FailAlways(SysCall::kRename, EIO);
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    ASSERT_TRUE(Add("id", archive).ok());
  }
  ResourceFile broken = ArchiveResourceFile(archive);
  broken.bytes.back() ^= 1;  // fails its block digest
  // "stoned" is as long as "stored", so only comparing the bytes can reveal the damage; the fetch
  // returns it unnoticed.
  ASSERT_TRUE(dir_.WriteFile(FileNameOf("id"), "stoned"));
  EXPECT_TRUE(AddFile("id", broken).IsError());
  EXPECT_EQ(Fetch("x"), "stoned");
  // The description differs from the listed one, so the add succeeds without reading the payload,
  // and even the damaged file is left alone.
  EXPECT_TRUE(Add("id", BuildArchive("s", 1, {{"x", "other"}, {"z", "Z"}})).ok());
  EXPECT_EQ(Fetch("x"), "stoned");
  EXPECT_EQ(Files(), files);
  ASSERT_TRUE(Add("id", archive).ok());
  EXPECT_EQ(Fetch("x"), "stored");
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(store_->archive_list().archives_size(), 1);
}

}  // namespace
}  // namespace zud
