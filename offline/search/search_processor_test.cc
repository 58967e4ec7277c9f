/*
 * Runs SearchProcessor on real directories and compares the descriptor in memory, the one on disk
 * and the stored files after each kind of operation. Env builds the roots, the downloads and a
 * private holder of system calls, which lets a test inject faults into the processor while its own
 * reads and writes keep working. The first tests cover a full life of the data and the detail
 * codes. The later ones fail chosen system calls and check that a failed operation leaves a
 * consistent state that a retry can complete.
 */
#include "offline/search/search_processor.h"

#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/common/io/delta_test_encoder.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/resource_test_writer.h"
#include "offline/common/io/whole_file.h"
#include "offline/search/search_detail_codes.h"
#include "offline/search/testing/string_source_writer.h"
#include "testing/fifo.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::CachedPlacesProto;
using ::lumo_zud_offline::search::DATA_RESOURCE;
using ::lumo_zud_offline::search::SearchResourceKind;
using ::lumo_zud_offline::search::SHARD_RESOURCE;
using ::lumo_zud_offline::search::UNGROUPED_STRING_SOURCE;

// A downloaded file together with the verification string built for it; the two must be passed on
// together.
struct Download {
  std::string path;
  std::string verification;
};

// Two roots (or one, shared) in a scratch directory, the downloads beside them, and the
// system calls every object of the test goes through.
class Env {
 public:
  // With a shared root both members hold the same path, which is what StoreResource compares to
  // choose the cipher kind.
  explicit Env(bool shared_root = false)
      : secure_(dir_.PathOf("secure")), bulk_(shared_root ? secure_ : dir_.PathOf("bulk")) {
    std::filesystem::create_directories(secure_);
    std::filesystem::create_directories(bulk_);
    std::filesystem::create_directories(dir_.PathOf("downloads"));
  }

  // Loads what is on disk, so a second call on the same Env acts as a restart. A test that expects
  // the load to fail has to construct its processor itself.
  std::unique_ptr<SearchProcessor> NewProcessor(bool secure = true, bool bulk = true) {
    auto p = std::make_unique<SearchProcessor>(
        secure ? std::make_unique<LocalDirectory>(secure_, &holder_) : nullptr,
        bulk ? std::make_unique<LocalDirectory>(bulk_, &holder_) : nullptr, &holder_);
    EXPECT_TRUE(p->LoadIndexDescriptor().ok());
    return p;
  }

  // Builds a resource file and writes it below "downloads". A non-empty `base` makes it a delta,
  // whose content must then be delta bytes if it is to be applied; `header` false leaves out the
  // search file header.
  Download Make(const std::string& name, SearchResourceKind kind, const std::string& content,
                uint64_t priority = 0, int version = 5, const std::string& base = "",
                bool header = true) {
    lumo_zud_offline::ResourceResponseHeader extra;
    auto* h = extra.mutable_search_resource_file_header();
    h->set_resource_kind(kind);
    h->set_shard_priority(priority);
    h->mutable_format()->set_format(static_cast<uint64_t>(version));
    ResourceFileSpec spec;
    spec.content = content;
    if (header) spec.continuation = extra.SerializeAsString();
    spec.delta_base_name = base;
    const ResourceFile file = BuildResourceFile(spec);
    Download d{dir_.PathOf("downloads/" + name), file.verification};
    // Written through the default calls, not holder_, so that faults and call counts of a test
    // cover the processor's work alone.
    EXPECT_TRUE(
        WriteFileAtomically(SystemCalls::Default(), d.path, file.bytes.data(), file.bytes.size())
            .ok());
    return d;
  }

  Status Process(SearchProcessor* p, const std::string& id, const Download& d) {
    return p->ProcessResourceFile(id, d.path, "", d.verification, OfflineSearchParameters());
  }

  // The descriptor on disk; empty when there is no file.
  IndexDescriptorProto OnDisk() {
    IndexDescriptorProto d;
    std::string bytes;
    // Reads past holder_, so the answer is right even while faults are installed there.
    if (ReadWholeFile(SystemCalls::Default(), secure_ + "/index_descriptor", &bytes).ok()) {
      EXPECT_TRUE(d.ParseFromString(bytes));
    }
    return d;
  }

  // Lists one level only; a subdirectory appears by its name. A missing root gives an empty list.
  std::vector<std::string> Files(const std::string& root) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(root)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, while the tests compare whole lists and
    // std::includes needs sorted input.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> BulkFiles() { return Files(bulk_); }

  // The stored file `id`, deciphered with its record's key.
  std::string Stored(SearchProcessor* p, const std::string& id) {
    // The key comes from the processor's descriptor, so a wrong key, kind or segment size in the
    // record shows up here as wrong content.
    auto cipher = LookupResource(id, p->descriptor());
    LocalDirectory bulk(bulk_, SystemCalls::Default());
    std::unique_ptr<ByteSource> file = bulk.OpenForRead(id);
    // Failures come back as marker texts, which make the caller's comparison fail with a readable
    // value.
    if (!cipher.ok() || file == nullptr) return "<missing>";
    if (IsEncryptedResource(cipher.value())) {
      file = WrapDecryptingStream(CreateDecrypter(cipher.value()).ValueOrDie(), std::move(file));
    }
    // The size is asked after the wrapping, so for an enciphered file it is that of the decrypting
    // stream.
    std::string out(static_cast<size_t>(file->Size()), '\0');
    if (!out.empty() && !file->Read(0, file->Size(), out.data()).ok()) return "<unreadable>";
    return out;
  }

  SystemCalls::Holder* holder() { return &holder_; }
  const std::string& secure() const { return secure_; }
  const std::string& bulk() const { return bulk_; }
  const TempDirectory& dir() const { return dir_; }

 private:
  // Declared first because the initializers of both paths use it; secure_ must likewise precede
  // bulk_, which may copy it.
  TempDirectory dir_;
  std::string secure_;
  std::string bulk_;
  // A holder of its own that starts with the default calls. Faults installed in it stay out of
  // SystemCalls::Default().
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
};

// OK gives -1 because 0 is a real detail code, used for refused names and bytes that do not parse.
int Detail(const Status& s) { return s.ok() ? -1 : s.logged_code(); }

// Serialized bytes also cover the order of records and regions, so a mere reordering counts as a
// difference.
void ExpectSame(const IndexDescriptorProto& a, const IndexDescriptorProto& b) {
  EXPECT_EQ(a.SerializeAsString(), b.SerializeAsString());
}

std::string CachedPlacesBytes() {
  CachedPlacesProto places;
  places.add_places()->set_text("home");
  return places.SerializeAsString();
}

// One processor goes through storing, marking, deleting and wiping. The steps build on each other:
// later file lists and shard indexes depend on what the earlier ones left.
TEST(SearchProcessorTest, Lifecycle) {
  Env env;
  auto p = env.NewProcessor();
  EXPECT_TRUE(p->IsEmpty().value());
  lumo_zud_offline::search::UngroupedStringSourceHeaderProto header;
  header.set_group_size(32);
  const std::string strings = WriteUngroupedStringSource({"a", "bb", "ccc", "dddd"}, header);

  ASSERT_TRUE(env.Process(p.get(), "s1", env.Make("s1", SHARD_RESOURCE, "shard one", 4)).ok());
  ASSERT_TRUE(env.Process(p.get(), "d1", env.Make("d1", DATA_RESOURCE, "data one")).ok());
  ASSERT_TRUE(env.Process(p.get(), "u1", env.Make("u1", UNGROUPED_STRING_SOURCE, strings)).ok());
  IndexDescriptorProto disk = env.OnDisk();
  // Equality with the disk shows that the record was saved as well as kept in memory.
  ExpectSame(disk, p->descriptor());
  ASSERT_EQ(disk.shards_size(), 1);
  EXPECT_EQ(disk.shards(0).file_name(), "s1");
  EXPECT_EQ(disk.shards(0).resource_id(), "s1");
  // Storing a shard does not put it to use; only MarkRegionProcessed does that.
  EXPECT_FALSE(disk.shards(0).active());
  EXPECT_EQ(disk.shards(0).priority(), 4u);
  ASSERT_EQ(disk.resources_size(), 3);
  for (const auto& record : disk.resources()) {
    EXPECT_EQ(record.format_version(), 5);
    EXPECT_EQ(record.key().size(), 16u);
    // The roots are two directories here, so the segmented kind is expected for every resource.
    EXPECT_EQ(record.cipher_kind(), ResourceMetadata::CIPHER_SEGMENTED_AES_GCM);
    EXPECT_EQ(record.block_size(), kStoredSegmentSize);
  }
  EXPECT_TRUE(FindResourceMetadata("d1", disk)->stored_as_downloaded());
  EXPECT_FALSE(FindResourceMetadata("u1", disk)->stored_as_downloaded());
  EXPECT_EQ(env.BulkFiles(), (std::vector<std::string>{"d1", "s1", "u1"}));
  EXPECT_EQ(env.Stored(p.get(), "s1"), "shard one");
  // The stored form is grouped, so it has to be ungrouped before it equals the download.
  EXPECT_EQ(UngroupStringSource(env.Stored(p.get(), "u1")).value(), strings);
  EXPECT_FALSE(p->HasActiveRegions());

  // Processing twice: OK while the file is there, 3021 once it is gone.
  EXPECT_TRUE(env.Process(p.get(), "d1", env.Make("d1", DATA_RESOURCE, "data one")).ok());
  ASSERT_TRUE(std::filesystem::remove(env.bulk() + "/d1"));
  // The new content "x" plays no part: d1 is still recorded, so only the absence of its file is
  // reported.
  EXPECT_EQ(Detail(env.Process(p.get(), "d1", env.Make("d1", DATA_RESOURCE, "x"))),
            kSearchStoredFileMissing);
  // Drops the record of the file removed above, which brings records and files together again.
  ASSERT_TRUE(p->DeleteResources({"d1"}).ok());

  // A delta of a string source against its stored, grouped base.
  const std::string target_strings = WriteUngroupedStringSource({"a", "bb", "new"}, header);
  // The delta is written against the ungrouped strings while u1 lies on disk grouped, so this
  // passes only if the base is ungrouped before the delta is applied.
  const EncodedDelta delta = EncodeDelta(
      strings, {{0, static_cast<uint32_t>(strings.size()), {DeltaInstruction::Add(target_strings)}}});
  ASSERT_TRUE(env.Process(p.get(), "u2",
                          env.Make("u2", UNGROUPED_STRING_SOURCE, delta.delta, 0, 5, "u1"))
                  .ok());
  EXPECT_EQ(UngroupStringSource(env.Stored(p.get(), "u2")).value(), target_strings);

  // Regions.
  auto total = p->MarkRegionProcessed("r1", {"s1", "u1"});
  ASSERT_TRUE(total.ok());
  // The total counts the stored files, which need not have the size of the downloads.
  EXPECT_EQ(total.value(), static_cast<int64_t>(std::filesystem::file_size(env.bulk() + "/s1") +
                                                std::filesystem::file_size(env.bulk() + "/u1")));
  EXPECT_TRUE(p->HasActiveRegions());
  auto again = p->MarkRegionProcessed("r1", {"s1", "u1"});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), total.value());
  // Marking the region again must not list it twice, or DeleteRegion would remove only one of the
  // entries.
  EXPECT_EQ(env.OnDisk().shards(0).region_ids_size(), 1);

  ASSERT_TRUE(env.Process(p.get(), "s2", env.Make("s2", SHARD_RESOURCE, "shard two", 9)).ok());
  // Moves r1 from s1 to s2 in one call: s1 loses its only region and becomes inactive, while its
  // record stays until OnProcessingFinished.
  ASSERT_TRUE(p->MarkRegionProcessed("r1", {"s2"}).ok());
  disk = env.OnDisk();
  ExpectSame(disk, p->descriptor());
  ASSERT_EQ(disk.shards_size(), 2);
  EXPECT_FALSE(disk.shards(0).active());
  EXPECT_EQ(disk.shards(0).region_ids_size(), 0);
  EXPECT_TRUE(disk.shards(1).active());
  EXPECT_EQ(disk.shards(1).region_ids(0), "r1");

  // The resource of an active shard is not deleted.
  EXPECT_EQ(Detail(p->DeleteResources({"u2", "s2"})), kSearchActiveShard);
  // u2 could have been deleted and stands before s2 in the list; it is still there because the ids
  // are all checked first.
  ExpectSame(env.OnDisk(), disk);
  EXPECT_EQ(env.BulkFiles(), (std::vector<std::string>{"s1", "s2", "u1", "u2"}));

  // Region-less shard records go; their files and resource records stay.
  ASSERT_TRUE(p->OnProcessingFinished().ok());
  disk = env.OnDisk();
  ASSERT_EQ(disk.shards_size(), 1);
  EXPECT_EQ(disk.shards(0).resource_id(), "s2");
  // Dropping a shard record leaves the resource record alone, so s1 can still be deleted by its
  // id.
  EXPECT_NE(FindResourceMetadata("s1", disk), nullptr);
  // "unknown" has neither a file nor a record, and deleting it succeeds.
  ASSERT_TRUE(p->DeleteResources({"s1", "unknown"}).ok());
  EXPECT_EQ(FindResourceMetadata("s1", env.OnDisk()), nullptr);
  EXPECT_EQ(env.BulkFiles(), (std::vector<std::string>{"s2", "u1", "u2"}));

  // Cached places: stored, refused when they do not parse, removed by empty bytes.
  ASSERT_TRUE(p->ProcessCachedPlacesData(CachedPlacesBytes()).ok());
  EXPECT_EQ(env.OnDisk().cached_places_file(), "places/data");
  EXPECT_TRUE(std::filesystem::exists(env.secure() + "/places/data"));
  const Status bad = p->ProcessCachedPlacesData(std::string("\xff\xff", 2));
  EXPECT_EQ(bad.canonical_code(), kCodeFailure);
  EXPECT_EQ(Detail(bad), 0);
  std::string kept;
  // The refused bytes must not have replaced the places stored before.
  ASSERT_TRUE(ReadWholeFile(SystemCalls::Default(), env.secure() + "/places/data", &kept).ok());
  EXPECT_EQ(kept, CachedPlacesBytes());
  ASSERT_TRUE(p->ProcessCachedPlacesData("").ok());
  EXPECT_FALSE(env.OnDisk().has_cached_places_file());
  EXPECT_FALSE(std::filesystem::exists(env.secure() + "/places/data"));

  ASSERT_TRUE(p->DeleteRegion("r1").ok());
  // Without its only region the shard turns inactive but keeps its record.
  EXPECT_FALSE(env.OnDisk().shards(0).active());
  EXPECT_FALSE(p->HasActiveRegions());
  EXPECT_EQ(p->LogOfflineState(true), "");

  // A reloaded processor sees the same.
  auto reloaded = env.NewProcessor();
  ExpectSame(reloaded->descriptor(), p->descriptor());

  ASSERT_TRUE(p->DeleteAllData().ok());
  EXPECT_TRUE(p->IsEmpty().value());
  // Both roots exist again and are empty, so the descriptor file is gone too.
  EXPECT_TRUE(env.BulkFiles().empty());
  EXPECT_TRUE(env.Files(env.secure()).empty());
  // With both roots null there is nothing to delete, and the call succeeds.
  auto bare = std::make_unique<SearchProcessor>(nullptr, nullptr);
  EXPECT_TRUE(bare->DeleteAllData().ok());
}

// StoreResource picks the counter kind when the two roots have the same path. The record shows it
// as CIPHER_AES_GCM because the kind is carried over by number.
TEST(SearchProcessorTest, SharedRootUsesCounterMode) {
  Env env(/*shared_root=*/true);
  auto p = env.NewProcessor();
  ASSERT_TRUE(env.Process(p.get(), "s1", env.Make("s1", SHARD_RESOURCE, "content")).ok());
  const ResourceMetadata* record = FindResourceMetadata("s1", p->descriptor());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->cipher_kind(), ResourceMetadata::CIPHER_AES_GCM);
  EXPECT_EQ(env.Stored(p.get(), "s1"), "content");
}

// A descriptor written to disk by the test, then loaded.
std::unique_ptr<SearchProcessor> WithDescriptor(Env& env, const IndexDescriptorProto& d) {
  // The file has to be there before the processor is made, since NewProcessor loads it at once.
  const std::string bytes = d.SerializeAsString();
  EXPECT_TRUE(WriteFileAtomically(SystemCalls::Default(), env.secure() + "/index_descriptor",
                                  bytes.data(), bytes.size())
                  .ok());
  return env.NewProcessor();
}

// Reaches each code through a crafted descriptor or a crafted download, in a way that passes the
// checks that come earlier. The cases share one processor, which works because each of them must
// fail without changing anything.
TEST(SearchProcessorTest, DetailCodes) {
  Env env;
  IndexDescriptorProto crafted;
  // The records have no files behind them, which is enough because these calls fail before a file
  // size is asked.
  for (const char* id : {"s1", "s2", "v4", "v6", "plain"}) {
    ResourceMetadata* r = FindOrInsertResourceMetadata(id, &crafted);
    r->set_cipher_kind(ResourceMetadata::CIPHER_NONE);
    // "plain" gets no version, so the version checks skip it and marking it gets as far as the
    // missing shard resource.
    if (std::string(id) != "plain") r->set_format_version(5);
  }
  // Finds the record inserted above and replaces its version 5.
  FindOrInsertResourceMetadata("v4", &crafted)->set_format_version(4);
  FindOrInsertResourceMetadata("v6", &crafted)->set_format_version(6);
  for (const char* id : {"s1", "s2"}) {
    auto* shard = crafted.add_shards();
    shard->set_file_name(id);
    shard->set_resource_id(id);
  }
  auto p = WithDescriptor(env, crafted);
  auto none = std::make_unique<SearchProcessor>(nullptr, nullptr);
  const Download shard = env.Make("s", SHARD_RESOURCE, "x");

  struct Case {
    const char* what;
    std::function<Status()> run;
    int detail;
  };
  // Reduces the result to its status, so that marking fits the table like the other operations.
  auto mark = [&](std::vector<std::string> ids) {
    auto r = p->MarkRegionProcessed("r", ids);
    return r.ok() ? Status() : std::move(r).status();
  };
  // The codes are spelled as numbers, so changing the value of a constant fails here. For the
  // versions, s1 sets 5 and v4 then differs, giving 3004; v6 stands alone, has nothing to differ
  // from and gives 3005.
  const Case cases[] = {
      {"no bulk: process", [&] { return env.Process(none.get(), "a", shard); }, 3000},
      {"no bulk: mark", [&] {
         auto r = none->MarkRegionProcessed("r", {"s1"});
         return r.ok() ? Status() : std::move(r).status();
       }, 3000},
      {"no bulk: delete region", [&] { return none->DeleteRegion("r"); }, 3000},
      {"no bulk: delete resources", [&] { return none->DeleteResources({}); }, 3000},
      {"no bulk: finished", [&] { return none->OnProcessingFinished(); }, 3000},
      {"no secure: places", [&] { return none->ProcessCachedPlacesData(CachedPlacesBytes()); },
       3000},
      {"no secure: delete places", [&] { return none->DeleteCachedPlacesData(); }, 3000},
      {"no secure: save", [&] { return none->SaveIndexDescriptor(); }, 3000},
      {"two shard resources", [&] { return mark({"s1", "s2"}); }, 3002},
      {"unrecorded resource", [&] { return mark({"s1", "nothing"}); }, 3003},
      {"mixed versions", [&] { return mark({"s1", "v4"}); }, 3004},
      {"unsupported version", [&] { return mark({"v6"}); }, 3005},
      {"no shard resource", [&] { return mark({"plain"}); }, 3006},
      {"no search file header",
       [&] { return env.Process(p.get(), "h", env.Make("h", DATA_RESOURCE, "x", 0, 5, "", false)); },
       3010},
      {"format version 4",
       [&] { return env.Process(p.get(), "v", env.Make("v", DATA_RESOURCE, "x", 0, 4)); }, 3011},
      {"string-source delta without recorded base",
       [&] {
         // For a string source the base's record is needed before the lookup, so the answer is
         // 3020 and not the lookup's code seen further below.
         return env.Process(p.get(), "d", env.Make("d", UNGROUPED_STRING_SOURCE, "x", 0, 5, "nobase"));
       },
       3020},
  };
  for (const Case& c : cases) {
    const Status status = c.run();
    EXPECT_EQ(status.canonical_code(), kCodeFailure) << c.what;
    EXPECT_EQ(Detail(status), c.detail) << c.what;
  }
  ExpectSame(env.OnDisk(), crafted);  // none of these changed anything
  EXPECT_TRUE(env.BulkFiles().empty());

  // A data delta whose base has no record: the lookup's code 5.
  const Status unrecorded = env.Process(p.get(), "d", env.Make("d", DATA_RESOURCE, "x", 0, 5, "gone"));
  // A data resource skips that earlier check, so the status of LookupResource comes through
  // unchanged.
  EXPECT_EQ(unrecorded.canonical_code(), kCodeNotFound);

  // "places" cannot be made: a file has its name.
  ASSERT_TRUE(WriteFileAtomically(SystemCalls::Default(), env.secure() + "/places", "x", 1).ok());
  EXPECT_EQ(Detail(p->ProcessCachedPlacesData(CachedPlacesBytes())), kSearchPlacesDirectory);

  // The bulk root is missing on disk: the writer's 3016.
  auto lost = std::make_unique<SearchProcessor>(
      std::make_unique<LocalDirectory>(env.secure(), env.holder()),
      std::make_unique<LocalDirectory>(env.dir().PathOf("lost"), env.holder()), env.holder());
  // Only the path was formed and the directory was not created, so the stored file cannot be
  // opened for writing.
  EXPECT_EQ(Detail(env.Process(lost.get(), "s", shard)), kSearchOutputFile);
}

// Opening a fifo to read normally waits for a writer, and /dev/zero has no end, so a reader that
// accepted either could hang. Each path must be refused promptly instead; the third one is a
// directory.
TEST(SearchProcessorTest, DownloadPathsThatNameNoRegularFileAreRefused) {
  Env env;
  auto p = env.NewProcessor();
  Fifo fifo(env.dir().PathOf("downloads/fifo"));
  ASSERT_FALSE(fifo.path().empty());
  const Download shard = env.Make("s", SHARD_RESOURCE, "x");
  for (const std::string& path : {fifo.path(), std::string("/dev/zero"), env.bulk()}) {
    SCOPED_TRACE(path);
    Status status;
    EXPECT_TRUE(fifo.ReturnsUnaided([&] {
      status = p->ProcessResourceFile("s1", path, "", shard.verification,
                                      OfflineSearchParameters());
    }));
    // s1 has no record, so processing gets as far as the reader's status and returns it with the
    // reader's own detail.
    EXPECT_EQ(Detail(status), kResourceNoFileStream);
    EXPECT_EQ(status.error(), "the resource file is not a regular file");
  }
  EXPECT_EQ(env.BulkFiles(), std::vector<std::string>{});
}

// Fails the removal or the creation of one root at a time. The skip count picks the root:
// DeleteAllData handles bulk first, so 0 hits the bulk root and 1 lets it pass and hits the secure
// one.
TEST(SearchProcessorTest, DeleteAllDataFailures) {
  struct Case {
    SysCall call;
    int skip;
    int detail;
  };
  const Case cases[] = {{SysCall::kRmdir, 0, kSearchDeleteBulk},
                        {SysCall::kMkdir, 0, kSearchCreateBulk},
                        {SysCall::kRmdir, 1, kSearchDeleteSecure},
                        {SysCall::kMkdir, 1, kSearchCreateSecure}};
  for (const Case& c : cases) {
    // Each case starts anew, because a failed wipe leaves the roots partly gone.
    Env env;
    auto p = env.NewProcessor();
    // Gives the descriptor a record, without which IsEmpty could not show that memory was left
    // alone.
    ASSERT_TRUE(env.Process(p.get(), "s1", env.Make("s1", SHARD_RESOURCE, "x")).ok());
    FaultInjectingSystemCalls fake;
    fake.Fail(c.call, EIO, 1, c.skip);
    Status status;
    {
      FaultInjectingSystemCalls::Installed installed(&fake, env.holder());
      status = p->DeleteAllData();
    }
    EXPECT_EQ(Detail(status), c.detail);
    EXPECT_FALSE(p->IsEmpty().value()) << c.detail;  // memory untouched
  }
}

// Ids become file names under the bulk root, so separators, dot names, the empty name and embedded
// zero bytes must be refused by each operation that takes an id.
TEST(SearchProcessorTest, RefusesIdsThatAreNoFileNames) {
  Env env;
  auto p = env.NewProcessor();
  const Download d = env.Make("x", DATA_RESOURCE, "content");
  // The length 3 is given because the text would otherwise end at its zero byte and become the
  // valid id "a".
  const std::string ids[] = {"", ".", "..", "a/b", "a\\b", "../x", std::string("a\0b", 3)};
  for (const std::string& id : ids) {
    Status status = env.Process(p.get(), id, d);
    EXPECT_EQ(status.canonical_code(), kCodeFailure) << id;
    EXPECT_EQ(Detail(status), 0) << id;
    status = p->DeleteResources({id});
    EXPECT_EQ(Detail(status), 0) << id;
    auto marked = p->MarkRegionProcessed("r", {id});
    ASSERT_FALSE(marked.ok());
    EXPECT_EQ(Detail(std::move(marked).status()), 0) << id;
  }
  EXPECT_TRUE(env.BulkFiles().empty());
  EXPECT_TRUE(env.Files(env.secure()).empty());
  // A file written by way of "../x" would show up here as a fourth entry.
  EXPECT_TRUE(env.Files(env.dir().path()).size() == 3);  // secure, bulk, downloads
}

// After any failure: memory equals disk, every stored file has its record (with `exact`, every
// record its file too), and no temporary file is left in the secure root.
void ExpectConsistent(Env& env, const SearchProcessor& p, const std::string& what, bool exact) {
  // Holds after failures too, including a save that failed after its rename, where Commit takes
  // over what the disk has.
  ExpectSame(env.OnDisk(), p.descriptor());
  // Descriptor order, which needs no sorting here because each case of the caller stores a single
  // resource.
  std::vector<std::string> recorded;
  for (const auto& r : p.descriptor().resources()) recorded.push_back(r.id());
  const std::vector<std::string> files = env.BulkFiles();
  if (exact) {
    EXPECT_EQ(files, recorded) << what;
  } else {
    // Allows a record whose file is gone, but no file without a record.
    EXPECT_TRUE(std::includes(recorded.begin(), recorded.end(), files.begin(), files.end()))
        << what;
  }
  // Atomic writes that failed must have removed their temporary file; any other name in the secure
  // root gives it away.
  for (const std::string& name : env.Files(env.secure())) {
    EXPECT_TRUE(name == "index_descriptor" || name == "places") << what << " left " << name;
  }
}

// For each operation and each kind of call, fails the first such call, then the second and so on,
// each time from a new Env. After the failure the state must be consistent, and a plain retry must
// succeed.
TEST(SearchProcessorTest, FailureAtEveryCallLeavesDiskAndMemoryAgreeing) {
  using Operation = std::function<Status(Env&, SearchProcessor*)>;
  // `prepare` runs without faults and brings the Env to the state that `run` needs; only the calls
  // of `run` are counted and failed.
  struct Case {
    const char* what;
    Operation prepare;
    Operation run;
  };
  auto nothing = [](Env&, SearchProcessor*) { return Status(); };
  auto process_shard = [](Env& env, SearchProcessor* p) {
    return env.Process(p, "s1", env.Make("s1", SHARD_RESOURCE, std::string(9000, 's')));
  };
  const Case cases[] = {
      {"process a shard", nothing, process_shard},
      {"process a string source", nothing,
       [](Env& env, SearchProcessor* p) {
         lumo_zud_offline::search::UngroupedStringSourceHeaderProto header;
         return env.Process(p, "u", env.Make("u", UNGROUPED_STRING_SOURCE,
                                             WriteUngroupedStringSource({"a", "b"}, header)));
       }},
      {"mark a region", process_shard,
       [](Env&, SearchProcessor* p) {
         auto r = p->MarkRegionProcessed("r", {"s1"});
         return r.ok() ? Status() : std::move(r).status();
       }},
      {"delete resources", process_shard,
       [](Env&, SearchProcessor* p) { return p->DeleteResources({"s1"}); }},
      {"cached places", nothing,
       [](Env&, SearchProcessor* p) { return p->ProcessCachedPlacesData(CachedPlacesBytes()); }},
      {"finish", process_shard, [](Env&, SearchProcessor* p) { return p->OnProcessingFinished(); }},
  };
  const SysCall calls[] = {SysCall::kWrite, SysCall::kFsync, SysCall::kSyncfs, SysCall::kRename,
                           SysCall::kUnlink};
  for (const Case& c : cases) {
    for (SysCall call : calls) {
      // If a run makes three writes, skips 0, 1 and 2 fail one of them each. At skip 3 the count
      // is 3, the fault was not reached and the loop ends.
      for (int skip = 0;; ++skip) {
        Env env;
        auto p = env.NewProcessor();
        ASSERT_TRUE(c.prepare(env, p.get()).ok()) << c.what;
        FaultInjectingSystemCalls fake;
        // One failure, after `skip` calls of this kind have passed. A second attempt inside the
        // operation can therefore succeed.
        fake.Fail(call, EIO, 1, skip);
        {
          // The scope ends the faults before the checks and the retry, which run on working calls.
          FaultInjectingSystemCalls::Installed installed(&fake, env.holder());
          (void)c.run(env, p.get());
        }
        const std::string what = std::string(c.what) + " call " +
                                 std::to_string(static_cast<int>(call)) + " skip " +
                                 std::to_string(skip);
        // A deletion whose save failed keeps the records of files already gone; the retry
        // that the failure asks for completes it.
        ExpectConsistent(env, *p, what, /*exact=*/false);
        // The retry must succeed whether or not the first run took effect. A shard whose record
        // and file survived is answered at once, and one that was undone is stored again.
        EXPECT_TRUE(c.run(env, p.get()).ok()) << what;
        ExpectConsistent(env, *p, what + " retried", /*exact=*/true);
        if (fake.count(call) <= skip) break;  // the failure was never reached
        // Ends the test if the count keeps growing with the skip, which would otherwise loop
        // without end.
        ASSERT_LT(skip, 200) << c.what;
      }
    }
  }
}

// A processor that cannot read the existing file holds an empty descriptor, and saving that would
// wipe the records. Each saving call must fail for as long as the read does.
TEST(SearchProcessorTest, UnreadableDescriptorIsNeverOverwritten) {
  Env env;
  auto p = env.NewProcessor();
  ASSERT_TRUE(env.Process(p.get(), "s1", env.Make("s1", SHARD_RESOURCE, "x")).ok());
  const std::string before = env.OnDisk().SerializeAsString();
  // Built directly because NewProcessor expects its load to succeed, and the load must happen
  // under the fault.
  auto q = std::make_unique<SearchProcessor>(
      std::make_unique<LocalDirectory>(env.secure(), env.holder()),
      std::make_unique<LocalDirectory>(env.bulk(), env.holder()), env.holder());
  FaultInjectingSystemCalls fake;
  {
    FaultInjectingSystemCalls::Installed installed(&fake, env.holder());
    // Every read fails, so the reload tried by each operation fails as well as the first load.
    fake.FailAlways(SysCall::kPread, EIO);
    EXPECT_FALSE(q->LoadIndexDescriptor().ok());
    EXPECT_FALSE(q->DeleteRegion("r").ok());
    EXPECT_FALSE(q->ProcessCachedPlacesData(CachedPlacesBytes()).ok());
  }
  EXPECT_EQ(env.OnDisk().SerializeAsString(), before);
  // Readable again: the next save loads it first and keeps its records.
  ASSERT_TRUE(q->DeleteRegion("r").ok());
  EXPECT_EQ(env.OnDisk().SerializeAsString(), before);
  ExpectSame(q->descriptor(), p->descriptor());
}

}  // namespace
}  // namespace zud
